// The data-table manager: the owner of the game's tables, loaded whole at start-up and read in
// place by every subsystem. This is the part the loading screen reads, the name and tips tables;
// loading the table files comes with the data tables.
#pragma once

#include "core/vrx_singleton.h"
#include "datatable/datatable_name.h"
#include "datatable/datatable_tips.h"

namespace tenvo::datatable {

class Manager : public vrx::Singleton<Manager> {
 public:
  Manager() = default;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  NameTable nameTable;
  TipsTable tipsTable;
};

}  // namespace tenvo::datatable
