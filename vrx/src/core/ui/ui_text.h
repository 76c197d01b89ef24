// The text item of a UI layout: shows a UTF-8 string in a box. The string carries an inline
// command language (sizes, colours, ruby, emphasis marks, icons, pauses and speeds); the layout
// engine measures it into lines, shrinks it to fit, places every letter and icon as a quad of the
// font's or an icon's texture, and can reveal the letters one by one for message windows.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>

#include "core/text/font.h"
#include "core/graphics/mesh/mesh_batch.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_manager.h"
#include "core/templates/vrx_array.h"
#include "core/text/vrx_string.h"

namespace vrx {
class MaterialInstance;
class MeshInstance;
}  // namespace vrx

namespace vrx::ui {

inline constexpr uint32_t kTextTypeHash = 0x6446F706;  // the name hash of "Text"

// Handles the commands of a string that the text item does not know itself (the game's own).
class TextTagParser {
 public:
  virtual ~TextTagParser() = default;
  // `tag` is the first character after "<" (given twice). Returns the position of the command's
  // closing ">", or `tag` itself when the command is not the parser's.
  virtual const char* Parse(const char* tag, const char* sameTag, bool measuring) = 0;

  // Head tags at the start of a message: "#t_value" hands (t, value inside the text, true) to the
  // handler and "#t[argument]" hands (t, a copy of the argument of at most 100 characters,
  // false). Returns the text after the last tag; never reads past the string's end.
  static const char* ParseHeadTags(const char* text, const std::function<void(int, const char*, bool)>& handler);
};

// Where the icons that strings name with <In> lie: the game installs one in the UI manager.
class IconDataFinder {
 public:
  virtual ~IconDataFinder() = default;
  // The icon's texture cell x, y, width, height in texels.
  virtual void GetIconRect(float rect[4], int32_t icon) = 0;
  // The index of its texture among the UI manager's icon slots.
  virtual uint32_t GetIconTexture(int32_t icon) = 0;
};

// What the text of one item is laid out with: the item's font, when it has a usable one.
struct TextFont {
  const Font* font = nullptr;
  const Font::Entry* entry = nullptr;
  uint32_t index = 0;
  // The base size as a divisor: never 0 for a usable font.
  float baseSize = 0.0f;
};

class Text : public Item {
 public:
  // text_flag bits.
  enum TextFlag : uint32_t {
    Shadow = 0x001,
    Cut = 0x002,
    Sequence = 0x004,
    NoRuby = 0x008,
    SequenceHold = 0x010,
    FixedPitch = 0x020,
    UpdateEveryFrame = 0x040,
    Outline = 0x080,
    NoRubyLift = 0x100,
    WhiteIcons = 0x200,
  };

  enum NotifyMessage : int32_t {
    LettersShown = 0,  // an update of the sequence showed at least one letter or icon
  };

  // A colour of the colour stack, the same record as the UI manager's colour presets.
  using ColorEntry = TextColorPreset;

  static constexpr uint32_t kMaxColors = 8;
  static constexpr uint32_t kMaxPauses = 8;

  // One line of a measuring pass.
  struct LineInfo {
    float maxSizeRatio = 0.0f;
    float rightEdge = 0.0f;  // of the line's last letter or icon, in pen coordinates
    bool hasRuby = false;    // a ruby or emphasis mark was placed on it
  };

  // The state of one layout pass. The item keeps the live one of its drawing pass; measuring and
  // look-ahead passes use scratch ones on the stack.
  struct UpdateContext {
    using LetterCallback = std::function<void(UpdateContext&, const Font::LetterInfo*, bool)>;
    using IconCallback = std::function<void(UpdateContext&)>;

    UpdateContext();
    // Starts a pass over `length` code points of `string`: the values a new pass begins with,
    // without callbacks and not measuring. The letters on the line and the pause are kept.
    void Reset(const char* string, uint32_t length, float newScale, float newSizeRatio, float x, float y);

    float penX = 0.0f;
    float penY = 0.0f;
    const char* cursor = "";
    uint32_t length = 0;
    uint32_t index = 0;  // code points before the cursor
    int32_t letterLimit = -1;
    int32_t lettersEmitted = 0;
    int32_t lettersOnLine = 0;
    ColorEntry colors[kMaxColors];
    uint32_t colorCount = 0;
    float scale = 1.0f;      // horizontal: size ratio x shrink
    float sizeRatio = 1.0f;  // letter size / the font's base size; vertical
    float speedFactor = 1.0f;
    float pause = -1.0f;
    int32_t rubyStart = -1;
    int32_t line = 0;
    int32_t pauseLetters[kMaxPauses] = {};
    uint32_t pauseCount = 0;
    int32_t icon = -1;
    bool cutEnabled = true;
    bool insideRuby = false;
    bool atLineStart = true;
    bool rubyLineAdjusted = false;
    bool lineAligned = false;
    bool emphasis = false;
    bool iconPlaced = false;
    bool measuring = false;
    bool letterEmitted = false;
    bool lineCut = false;  // the rest of the line up to its newline is dropped
    Array<LineInfo>* lineTable = nullptr;
    int32_t bounds[4] = {INT_MAX, INT_MAX, INT_MIN, INT_MIN};  // minX, minY, maxX, maxY
    LetterCallback letterCallback;
    IconCallback iconCallback;
    // The string the pass reads, so that no scan leaves it.
    const char* begin = "";
    const char* end = "";
  };

  class GraphicsResouceHolder;

  // One quad of a letter, its shadow or outline, or an icon, drawn as a custom renderer of the
  // render layer's batch. The GPU holder owns it.
  class ItemRenderer final : public MeshBatch::MeshRendererInterface {
   public:
    enum Kind : int32_t { kLetter = 0, kIcon = 1 };

    ItemRenderer(Text* text, GraphicsResouceHolder* holder) : owner(text), holder_(holder) {}

    MeshInstance* GetMeshInstance() override;
    MaterialInstance* GetMaterialInstance() override;
    void WriteInstance(ShaderConst::Instance* out) override;
    float GetSortDepth() override;
    void UpdateSortDepth(const Camera&) override {}
    const BoundingBox* GetBounds() override { return nullptr; }
    bool IsCullEnabled() override { return true; }
    bool IsPassEnabled(uint32_t) override { return true; }

    vmath::Matrix4 localMatrix = vmath::Matrix4::Identity();
    vmath::Matrix4 worldMatrix = vmath::Matrix4::Identity();
    float uvRect[4] = {};
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int32_t channel = 2;
    bool shadow = false;
    bool outline = false;
    float outlineThickness = 0.0f;
    Text* owner = nullptr;
    int32_t kind = kLetter;
    uint32_t iconTexture = 0;
    int32_t iconSlot = -1;  // in the holder's icon list; -1 until UpdateDepth finds it one

   private:
    GraphicsResouceHolder* holder_ = nullptr;
  };

  // The item's GPU objects. Handed to the render device's deferred release with the item, so that
  // its meshes and quads outlive the frames in flight that still draw them.
  class GraphicsResouceHolder final : public GraphicsResource {
   public:
    struct IconEntry {
      uint32_t texture = 0;
      MeshInstance* mesh = nullptr;          // owned
      MaterialInstance* material = nullptr;  // one reference of the UI manager's cache, the Text's
    };

    GraphicsResouceHolder() = default;
    // Hands the meshes and the quads to the deferred release.
    ~GraphicsResouceHolder() override;
    GraphicsResouceHolder(const GraphicsResouceHolder&) = delete;
    GraphicsResouceHolder& operator=(const GraphicsResouceHolder&) = delete;

    Array<IconEntry> icons;
    Array<ItemRenderer*> quads;  // owned; reused from pass to pass
    MeshInstance* letterMesh = nullptr;   // owned: plane mesh 0
    MeshInstance* outlineMesh = nullptr;  // owned: plane mesh 1, made on demand
  };

  // The field defaults, the GPU holder with its letter mesh and the letter material.
  Text();
  // Copies the layout values and the string, not the callbacks, the tag parser or any GPU object;
  // lays the copy out and updates it once with time 0. Its materials are left to the caller.
  Text(const Text& other);
  Text& operator=(const Text&) = delete;
  // Releases the materials and hands the GPU holder to the deferred release.
  ~Text() override;

  // Relayout when pending, the sequence update when dirty (or every frame), the quads' world
  // matrices and the outline pixel scale.
  void OnUpdate(float dt, Layout* layout) override;
  // The item's depth, then every live quad into its render layer's batch (making icon and outline
  // materials on demand) while the item's world alpha is above 0.
  void UpdateDepth(RenderContext& context) override;
  uint32_t GetTypeHash() const override { return kTextTypeHash; }
  const char* GetTypeName() const override { return "Text"; }
  // The quads' own matrices change only with the sequence, which marks the item dirty.
  StepState GetStepState() const override;
  // The item's tweens finished, no relayout or sequence step pending and no update every frame.
  bool IsSteady() const override;
  // The letter material of the current key; every icon material and the outline material are
  // dropped, to be rebuilt by the next UpdateDepth.
  void UpdateMaterial() override;
  // The laid-out block's corners, placed by the pivot.
  void GetWorldQuad(vmath::Vector3* corner0, vmath::Vector3* corner1, vmath::Vector3* corner2,
                    vmath::Vector3* corner3) const override;
  // The box, placed by the pivot.
  void GetLocalRect(vmath::Vector3* min, vmath::Vector3* max, vmath::Matrix4* matrix) const override;
  // The item's keys, then the text's; with a current text table the string of "str_key_hash".
  void ReadProperties(const JSON& node) override;
  void WriteProperties(JSONImpl& writer) const override;

  // Copies the string and lays it out; the same string changes nothing and a null pointer keeps
  // the old one. In Sequence mode the shown letters start again at 0 (the caller starts the
  // sequence); otherwise the item is marked dirty.
  void SetText(const char* newText);
  const char* GetText() const { return text.CStr(); }
  // Marks the item dirty and for relayout when the colour changed by more than FLT_EPSILON
  // (squared distance); stores it either way.
  void SetTextColor(float r, float g, float b);
  // Measures the string: the line table, the letter total, the pause letters, the shrink and the
  // text bounds.
  void Relayout();
  // The letter loop: continues the context's pass from its cursor up to its length, its letter
  // limit or the string's end.
  void LayoutLetters(UpdateContext& context);
  // Restarts the drawing pass of the live context.
  void StartSequence();
  // One step of the letter sequence (or the whole string outside Sequence mode).
  void UpdateSequence(float dt);

  // The item's font, or none (empty list, font_type out of range, base size 0).
  TextFont GetFont() const;
  // The translation of the box by the pivot, and of the block inside the box.
  vmath::Vector3 GetBoxOffset() const;
  vmath::Vector3 GetBlockOffset() const;

  // The records of the line table the last measure left: one per line, and one more per line when
  // the text was shrunk (the shrinking pass appends its own).
  uint32_t GetLineRecordCount() const { return static_cast<uint32_t>(lines_.GetCount()); }
  UpdateContext& GetLiveContext() { return live_; }
  GraphicsResouceHolder* GetHolder() const { return holder_; }
  MaterialInstance* GetLetterMaterial() const { return letterMaterial_; }
  MaterialInstance* GetOutlineMaterial() const { return outlineMaterial_; }
  // The mapping of layout points to the screen, as the last update saw it.
  const vmath::Matrix4& GetViewProjection() const { return viewProjection_; }

  float width = 300.0f;
  float height = 100.0f;
  int32_t pivot = 0;
  int32_t shader = 0;
  uint32_t textFlag = Shadow | Cut;
  uint32_t strKeyHash = 0;
  float letterSpacing = 0.0f;
  int32_t lineSpacing = 0;  // layout key "line_spaing"
  float rubyLineGap = 7.0f;
  float rubyOffset = 0.0f;  // 0: the UI manager's
  uint32_t fontType = 0;
  uint32_t fontSize = 48;
  float minLineScale = 1.0f;
  float monotoneAlpha = 0.0f;
  float outlineThickness = 0.0f;
  float outlinePixelScale = 1.0f;
  String text;
  uint32_t quadsUsed = 0;
  uint32_t letterTotal = 0;
  int32_t pauseLetters[kMaxPauses] = {};
  uint32_t pauseCount = 0;
  int32_t textBounds[4] = {INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  float shownLetters = 0.0f;
  float shrink = 1.0f;
  float textColor[3] = {1.0f, 1.0f, 1.0f};
  float shadowColor[3] = {0.0f, 0.0f, 0.0f};
  float shadowOffset[3] = {1.0f, 1.0f, 1.0f};
  int32_t monoSpace = 0;  // 1 always fixed pitch, 2 never, else the UI manager's switch
  int32_t align = 0;      // 0 left, 1 centre, 2 right
  std::function<void(NotifyMessage)> notificationCallback;
  TextTagParser* tagParser = nullptr;  // not owned; null: the UI manager's default
  int32_t blend = 1;
  uint32_t renderFlags = 0;
  bool dirty = false;
  bool relayout = false;

 private:
  // Outcomes of a command for the letter loop.
  enum class CommandResult { kDone, kIcon, kLiteral };

  CommandResult ExecuteCommand(UpdateContext& context);
  // The decimal argument at `at`: the position after its digits, or null (logged) when it does
  // not start with a digit or has more than 9.
  const char* ReadCommandNumber(const char* at, int32_t* value);
  void ExecuteRubyEnd(UpdateContext& context, const char* command, const char* rubyText);
  void DrawEmphasisMark(UpdateContext& context);
  // Lays out ruby or an emphasis mark above the pen at `ratio` from `x`, through the pass's letter
  // callback and in its colours (never cut), and moves the line down for it.
  void LayoutOverPen(UpdateContext& context, const char* string, uint32_t count, float ratio, float x);
  // Moves the pen down for ruby on the current line (the ruby end and emphasis rule).
  void AdjustLineForRuby(UpdateContext& context);
  void ApplyLineAlign(UpdateContext& context);
  void ApplyRubyLineSpace(UpdateContext& context);
  bool WouldOverflow(const UpdateContext& context, const TextFont& font, float advance);
  int32_t GetLetterAdvance(const Font::LetterInfo& glyph) const;
  int32_t GetLetterCenter(const Font::LetterInfo& glyph) const;
  // The glyph of `code` in the item's font, else "?", else null (logged once per relayout).
  const Font::LetterInfo* FindLetter(const TextFont& font, uint16_t code);
  // The displayed width and height of icon `icon` at `scale`; 0 without a finder.
  void GetIconSize(const TextFont& font, int32_t icon, float scale, float* w, float* h) const;
  float GetRubyOffset() const;
  // A measuring scratch pass over `length` code points of `string`: its bounds' width.
  float MeasureWidth(const char* string, uint32_t length, float scale, float sizeRatio, bool measuring);

  void AddLetterQuad(UpdateContext& context, const Font::LetterInfo& glyph);
  void AddIconQuad(UpdateContext& context);
  // The quad at quadsUsed, made when the list has none there yet; null without memory.
  ItemRenderer* NextQuad();
  float GetBaselineShift(const UpdateContext& context) const;
  // The icon-list entry of a texture index made now, or -1.
  int32_t AddIconMaterial(uint32_t textureIndex);
  bool MakeOutlineMesh();
  MaterialKey MakeMaterialKey(int32_t shaderIndex, Texture* texture) const;
  void ReleaseIconsAndOutline();
  void MakeHolder();

  UpdateContext live_;
  Array<LineInfo> lines_;
  MaterialInstance* letterMaterial_ = nullptr;   // references of the UI manager's cache
  MaterialInstance* outlineMaterial_ = nullptr;
  GraphicsResouceHolder* holder_ = nullptr;      // owned; deferred release
  vmath::Matrix4 viewProjection_ = vmath::Matrix4::Identity();
  // A glyph that is missing with its "?" is logged once per relayout.
  bool missingGlyphLogged_ = false;
};

Item* CreateText(const Item* source);

// Messages of the text commands and layout.
inline constexpr char kMessageTextFontType[] = "フォントタイプが不正です(%d)";
inline constexpr char kMessageTextColorPreset[] = "指定された文字色番号がプリセットの最大数を超えています (%s)";
inline constexpr char kMessageTextTooManyColors[] = "文字色変更用のテキストコマンドの呼び出しが多すぎます (%s)";
inline constexpr char kMessageTextArgument[] = "テキストコマンドの引数が不正です (%s)";
inline constexpr char kMessageTextPopEmpty[] = "文字色を変更していないのに文字色変更の解除処理が呼ばれています (%s)";
inline constexpr char kMessageTextEmphasisEnd[] = "強調を開始していないのに強調終了処理が呼ばれています (%s)";
inline constexpr char kMessageTextNoRubyBase[] = "ルビを振る文字が設定されていません (%s)";
inline constexpr char kMessageTextNoRubyText[] = "ルビとして振る文字が設定されていません (%s)";
inline constexpr char kMessageTextTooManyPauses[] = "文字表示の指定時間停止用のテキストコマンドの呼び出しが多すぎます (%s)";
inline constexpr char kMessageTextInvalid[] = "テキストコマンドが不正です (%s)";
inline constexpr char kMessageTextNotClosed[] = "テキストコマンドが閉じられていないか、引数が不正です (%s)";

}  // namespace vrx::ui
