// The table classes whose sections, builds and finders are not built yet: each loads its file
// through its holder and checks the directory (vrx::datatable::Table::Build), and offers rows
// only through the base's GetRow. Their own sections and finders complete them in place.
#pragma once

#include "core/datatable/datatable_table.h"

namespace tenvo::datatable {

class PlaceTable : public vrx::datatable::Table {
 public:
  using vrx::datatable::Table::Table;
};

class BGMTable : public vrx::datatable::Table {
 public:
  using vrx::datatable::Table::Table;
};

class BGMSetTable : public vrx::datatable::Table {
 public:
  using vrx::datatable::Table::Table;
};

class SETable : public vrx::datatable::Table {
 public:
  using vrx::datatable::Table::Table;
};

class VoiceTable : public vrx::datatable::Table {
 public:
  using vrx::datatable::Table::Table;
};

class CollisionInfoTable : public vrx::datatable::Table {
 public:
  using vrx::datatable::Table::Table;
};

class EffectTable : public vrx::datatable::Table {
 public:
  using vrx::datatable::Table::Table;
};

class ActiveVoiceTable : public vrx::datatable::Table {
 public:
  using vrx::datatable::Table::Table;
};

class MarkerTable : public vrx::datatable::Table {
 public:
  using vrx::datatable::Table::Table;
};

class MapJumpTable : public vrx::datatable::Table {
 public:
  using vrx::datatable::Table::Table;
};

class BTLResultTable : public vrx::datatable::Table {
 public:
  using vrx::datatable::Table::Table;
};

class BtlVoiceTable : public vrx::datatable::Table {
 public:
  using vrx::datatable::Table::Table;
};

class SceneSettingTable : public vrx::datatable::Table {
 public:
  using vrx::datatable::Table::Table;
};

}  // namespace tenvo::datatable
