// The table classes whose sections, builds and finders are not built yet: each loads its file
// through its holder and checks the directory (vrx::datatable::Table::Build), and offers rows
// only through the base's GetRow. Their own sections and finders complete them in place.
#pragma once

#include "core/datatable/datatable_table.h"

namespace tenvo::datatable {

class ConstantValueTable : public vrx::datatable::Table {
 public:
  using vrx::datatable::Table::Table;
};

class TitleTable : public vrx::datatable::Table {
 public:
  using vrx::datatable::Table::Table;
};

class MinigamePokerTable : public vrx::datatable::Table {
 public:
  using vrx::datatable::Table::Table;
};

class MinigameBlackJackTable : public vrx::datatable::Table {
 public:
  using vrx::datatable::Table::Table;
};

class MinigameFishingTable : public vrx::datatable::Table {
 public:
  using vrx::datatable::Table::Table;
};

class ChapterTable : public vrx::datatable::Table {
 public:
  using vrx::datatable::Table::Table;
};

class AchievementTable : public vrx::datatable::Table {
 public:
  using vrx::datatable::Table::Table;
};

class UDSTable : public vrx::datatable::Table {
 public:
  using vrx::datatable::Table::Table;
};

}  // namespace tenvo::datatable
