/*
 * Checks that the vrx archive and package facades drive the services behind plat::archive and
 * plat::package, whose state outlives any single facade. The fixture therefore resets both
 * services around each test. One test follows a normal life from Initialize through Update to
 * shut-down; the other forces failure and busy answers through the platform setters.
 */
#include <gtest/gtest.h>

#include "core/file/pack/archive_manager.h"
#include "core/file/pack/package_installer.h"
#include "platform/content/plat_archive.h"
#include "platform/content/plat_package.h"

namespace platform_content_test {

namespace {

class PlatformContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::archive::ResetForTest();
    plat::package::ResetForTest();
  }
  // Resetting here as well keeps a forced failure or busy flag from leaking into later tests in
  // the same process.
  void TearDown() override { SetUp(); }
};

TEST_F(PlatformContentTest, ServicesStartReadyAndIdleAndStopWithTheirFacades) {
  {
    vrx::ArchiveManager archives(new vrx::ArchiveManagerImplWin32);
    vrx::PackageInstaller packages(new vrx::PackageInstallerImplWin32);
    ASSERT_NE(archives.GetImpl(), nullptr);
    EXPECT_TRUE(archives.GetImpl()->Initialize());
    EXPECT_TRUE(packages.GetImpl()->Initialize());
    EXPECT_TRUE(plat::archive::IsRunning());
    EXPECT_TRUE(plat::package::IsRunning());
    EXPECT_TRUE(archives.GetImpl()->IsReady());
    EXPECT_TRUE(packages.GetImpl()->IsReady());
    EXPECT_FALSE(packages.GetImpl()->IsInstalling());
    EXPECT_FALSE(packages.GetImpl()->IsBusy(0, 0, 0));

    // Two different steps show that the service keeps the last step, 0.5, and not the sum of 0.75.
    packages.GetImpl()->Update(0.25f);
    packages.GetImpl()->Update(0.5f);
    EXPECT_EQ(plat::package::GetUpdateCount(), 2u);
    EXPECT_EQ(plat::package::GetLastUpdateSeconds(), 0.5f);

    // Shut-down finalises and deletes the archive implementation first; the facade stays.
    archives.DestroyImpl();
    EXPECT_EQ(archives.GetImpl(), nullptr);
    EXPECT_FALSE(plat::archive::IsRunning());
    EXPECT_TRUE(plat::package::IsRunning());
    // A second call finds no implementation left and must do nothing.
    archives.DestroyImpl();
  }
  // A facade destroyed with its implementation present finalises it.
  EXPECT_FALSE(plat::package::IsRunning());
}

TEST_F(PlatformContentTest, TestsCanMakeTheServicesFailOrBusy) {
  vrx::ArchiveManagerImplWin32 archive;
  vrx::PackageInstallerImplWin32 package;
  // The results must be set before Initialize, which reads them.
  plat::archive::SetInitializeResult(false);
  plat::package::SetInitializeResult(false);
  EXPECT_FALSE(archive.Initialize());
  EXPECT_FALSE(package.Initialize());
  EXPECT_FALSE(plat::package::IsRunning());
  plat::package::SetBusy(true);
  EXPECT_TRUE(package.IsBusy(1, 2, 3));
}

}  // namespace

}  // namespace platform_content_test
