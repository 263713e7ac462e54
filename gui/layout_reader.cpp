/*
 * Reads a form's layout text into a FormLayout, one trimmed line at a time. LayoutParser keeps
 * track of where it stands, and that decides whether a line may open an object, close one or set a
 * property. The text after '=' becomes a typed Value, a Reader joins it to the property's name and
 * line number, and the rule tables pick the field that takes it. A line that is not understood
 * throws LayoutError with its number, so the caller gets either a form read through to its 'end'
 * or an exception.
 */
#include "layout_reader.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <set>
#include <utility>

#include "layout_error.h"

namespace gui {

namespace {

// One parsed value. `type` says which of the other members holds it, and Reader's methods test it
// before they read one.
struct Value {
  enum class Type { Integer, String, Identifier, Set } type = Type::Integer;
  // Wider than the 32 bits accepted, so that ParseValue can compare the converted number with the
  // INT32 limits.
  long long integer = 0;
  std::string text;  // the string, or the identifier
  std::vector<std::string> items;
};

// The result is a view into the caller's text. '\r' counts as blank so that a CRLF line, split at
// '\n', reads the same as an LF one.
std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The cast is needed because isalpha is undefined for negative values other than EOF, and a char
// above 127 is negative where char is signed.
bool IsIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// `dotted` admits property names such as Font.Name. A dot cannot come first, since the start test
// refuses it, nor last. Two dots in a row pass here and are left to the rule tables, which have no
// such name.
bool IsIdentifier(std::string_view text, bool dotted = false) {
  if (text.empty() || !IsIdentifierStart(text.front())) return false;
  for (char c : text) {
    if (!(IsIdentifierStart(c) || std::isdigit(static_cast<unsigned char>(c)) != 0 || (dotted && c == '.'))) {
      return false;
    }
  }
  return text.back() != '.';
}

// The first character picks the form: a quote for a string, '[' for a set, '-' or a digit for an
// integer, anything else for an identifier. Each form must use up the whole text. `text` has to be
// trimmed already, because the set's closing bracket is looked for in the last character.
Value ParseValue(std::string_view text, int line) {
  Value value;
  if (text.empty()) throw LayoutError(line, "a value is missing");
  if (text.front() == '\'') {
    value.type = Value::Type::String;
    std::size_t i = 1;
    for (;;) {
      if (i >= text.size()) throw LayoutError(line, "the string has no closing quote");
      if (text[i] == '\'') {
        // Two quotes in a row stand for one, so 'it''s' gives it's. A quote without a second one
        // behind it closes the string and must be the last character. Four quotes alone are
        // therefore a string of one quote.
        if (i + 1 < text.size() && text[i + 1] == '\'') {
          value.text += '\'';
          i += 2;
          continue;
        }
        if (i + 1 != text.size()) throw LayoutError(line, "text after the closing quote");
        return value;
      }
      value.text += text[i++];
    }
  }
  if (text.front() == '[') {
    value.type = Value::Type::Set;
    // A lone '[' fails here too, so at least two characters remain and size() - 2 below cannot
    // wrap around.
    if (text.back() != ']') throw LayoutError(line, "the set has no closing bracket");
    // For [] nothing is left inside, the loop does not run and the set is empty.
    std::string_view inside = Trim(text.substr(1, text.size() - 2));
    while (!inside.empty()) {
      const std::size_t comma = inside.find(',');
      const std::string_view item = Trim(inside.substr(0, comma));
      // An empty item, as between the commas of [a,,b], is no identifier and fails here.
      if (!IsIdentifier(item)) throw LayoutError(line, "bad set element '" + std::string(item) + "'");
      value.items.emplace_back(item);
      inside = comma == std::string_view::npos ? std::string_view{} : Trim(inside.substr(comma + 1));
    }
    return value;
  }
  if (text.front() == '-' || std::isdigit(static_cast<unsigned char>(text.front())) != 0) {
    value.type = Value::Type::Integer;
    // from_chars stops at the first character that does not belong to the number, so 12px is
    // caught by comparing `end` with the end of the text. A lone '-' and a number too long for
    // long long come back as errors; 2147483648 converts, and the INT32 limits refuse it.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value.integer);
    if (error != std::errc{} || end != text.data() + text.size() || value.integer < INT32_MIN ||
        value.integer > INT32_MAX) {
      throw LayoutError(line, "bad integer '" + std::string(text) + "'");
    }
    return value;
  }
  if (IsIdentifier(text)) {
    value.type = Value::Type::Identifier;
    value.text = std::string(text);
    return value;
  }
  throw LayoutError(line, "bad value '" + std::string(text) + "'");
}

// Reading of one property: the value's type is checked here, the name by the
// tables below.
struct Reader {
  // `property` and `value` refer to locals of LayoutParser::Property, so a Reader must not outlive
  // that call.
  const std::function<bool(std::string_view)>& isHandler;
  const std::string& property;
  const Value& value;
  int line;

  // Being noreturn, it lets Boolean and Named end in a call to it without returning a value.
  [[noreturn]] void Fail(const std::string& what) const { throw LayoutError(line, property + ": " + what); }

  int Integer() const {
    if (value.type != Value::Type::Integer) Fail("an integer is expected");
    // The cast loses nothing: ParseValue has refused numbers outside 32 bits.
    return static_cast<int>(value.integer);
  }

  std::string String() const {
    if (value.type != Value::Type::String) Fail("a quoted string is expected");
    return value.text;
  }

  std::string Identifier() const {
    if (value.type != Value::Type::Identifier) Fail("a name is expected");
    return value.text;
  }

  // Case counts: `true` is refused.
  bool Boolean() const {
    const std::string name = Identifier();
    if (name == "True") return true;
    if (name == "False") return false;
    Fail("True or False is expected, not '" + name + "'");
  }

  // Asks the caller's test while the line is at hand, so that a mistyped handler is reported with
  // its line number.
  std::string Handler() const {
    const std::string name = Identifier();
    if (!isHandler(name)) Fail("unknown handler '" + name + "'");
    return name;
  }

  // An integer, or one of the names in `names`.
  template <std::size_t N>
  int Named(const std::array<std::pair<std::string_view, int>, N>& names) const {
    // A number is taken as it stands, without a look at the table: Font.Color = 255 gives 255.
    if (value.type == Value::Type::Integer) return Integer();
    const std::string name = Identifier();
    for (const auto& [known, number] : names) {
      if (known == name) return number;
    }
    Fail("unknown value '" + name + "'");
  }
};

constexpr std::array<std::pair<std::string_view, int>, 3> kColors{
    {{"clBlack", clBlack}, {"clMaroon", clMaroon}, {"clWhite", clWhite}}};
constexpr std::array<std::pair<std::string_view, int>, 3> kCharSets{
    {{"DEFAULT_CHARSET", font_values::kDefaultCharSet},
     {"ANSI_CHARSET", font_values::kAnsiCharSet},
     {"EASTEUROPE_CHARSET", font_values::kEastEuropeCharSet}}};
constexpr std::array<std::pair<std::string_view, int>, 3> kPitches{{{"fpDefault", font_values::kDefaultPitch},
                                                                    {"fpFixed", font_values::kFixedPitch},
                                                                    {"fpVariable", font_values::kVariablePitch}}};
constexpr std::array<std::pair<std::string_view, int>, 3> kQualities{{{"fqDefault", font_values::kDefaultQuality},
                                                                      {"fqDraft", font_values::kDraftQuality},
                                                                      {"fqProof", font_values::kProofQuality}}};

// One bit per kind, so that a rule can list several kinds in one unsigned. The enumerators must
// stay below the number of bits in unsigned.
constexpr unsigned Bit(ControlKind kind) { return 1u << static_cast<unsigned>(kind); }
// A new control kind has to join these masks where it fits as well as kKinds; otherwise the shared
// properties are refused for it as unknown.
constexpr unsigned kAnyControl = Bit(ControlKind::Label) | Bit(ControlKind::Image) | Bit(ControlKind::Edit) |
                                 Bit(ControlKind::Button) | Bit(ControlKind::RadioButton);
constexpr unsigned kWindowed = Bit(ControlKind::Edit) | Bit(ControlKind::Button) | Bit(ControlKind::RadioButton);
constexpr unsigned kCaptioned = Bit(ControlKind::Label) | Bit(ControlKind::Button) | Bit(ControlKind::RadioButton);

// One property: its name, the kinds of control that have it, and the function that stores it.
// `apply` is a plain function pointer, so the lambdas cannot capture and get what they need
// through their arguments.
struct ControlRule {
  std::string_view name;
  unsigned kinds;
  void (*apply)(ControlLayout&, const Reader&);
};

// ControlProperty runs each row that fits both name and kind, so a property that is to be read
// differently for two kinds can have two rows with separate masks.
const ControlRule kControlRules[] = {
    {"Left", kAnyControl, [](ControlLayout& c, const Reader& r) { c.Left = r.Integer(); }},
    {"Top", kAnyControl, [](ControlLayout& c, const Reader& r) { c.Top = r.Integer(); }},
    {"Width", kAnyControl, [](ControlLayout& c, const Reader& r) { c.Width = r.Integer(); }},
    {"Height", kAnyControl, [](ControlLayout& c, const Reader& r) { c.Height = r.Integer(); }},
    {"TabOrder", kWindowed, [](ControlLayout& c, const Reader& r) { c.TabOrder = r.Integer(); }},
    {"Caption", kCaptioned, [](ControlLayout& c, const Reader& r) { c.Caption = r.String(); }},
    {"Text", Bit(ControlKind::Edit), [](ControlLayout& c, const Reader& r) { c.Text = r.String(); }},
    {"OnChange", Bit(ControlKind::Edit), [](ControlLayout& c, const Reader& r) { c.OnChange = r.Handler(); }},
    {"OnClick", Bit(ControlKind::Button), [](ControlLayout& c, const Reader& r) { c.OnClick = r.Handler(); }},
    {"Picture", Bit(ControlKind::Image), [](ControlLayout& c, const Reader& r) { c.Picture = r.Identifier(); }},
    // Read and checked, with no effect of its own: a label of this layer never
    // paints a background, which is what ParentColor = False gives (the
    // label's colour stays clNone). True would give it the form's colour as
    // a background; the program's layout sets False on every label.
    {"ParentColor", Bit(ControlKind::Label), [](ControlLayout& c, const Reader& r) { c.ParentColor = r.Boolean(); }},
    {"FocusControl", Bit(ControlKind::Label),
     [](ControlLayout& c, const Reader& r) { c.FocusControl = r.Identifier(); }},
    {"ParentFont", Bit(ControlKind::Label), [](ControlLayout& c, const Reader& r) { c.ParentFont = r.Boolean(); }},
    {"Font.Name", Bit(ControlKind::Label), [](ControlLayout& c, const Reader& r) { c.Font.Name = r.String(); }},
    {"Font.Height", Bit(ControlKind::Label), [](ControlLayout& c, const Reader& r) { c.Font.Height = r.Integer(); }},
    {"Font.Color", Bit(ControlKind::Label), [](ControlLayout& c, const Reader& r) { c.Font.Color = r.Named(kColors); }},
    {"Font.CharSet", Bit(ControlKind::Label),
     [](ControlLayout& c, const Reader& r) { c.Font.CharSet = static_cast<std::uint8_t>(r.Named(kCharSets)); }},
    {"Font.Pitch", Bit(ControlKind::Label),
     [](ControlLayout& c, const Reader& r) { c.Font.Pitch = static_cast<std::uint8_t>(r.Named(kPitches)); }},
    {"Font.Quality", Bit(ControlKind::Label),
     [](ControlLayout& c, const Reader& r) { c.Font.Quality = static_cast<std::uint8_t>(r.Named(kQualities)); }},
    {"Font.Style", Bit(ControlKind::Label),
     [](ControlLayout& c, const Reader& r) {
       // Reader has no method for sets, so this rule tests the type itself.
       if (r.value.type != Value::Type::Set) r.Fail("a set such as [fsBold] is expected");
       // Cleared first, so that [] gives a font that is not bold, whatever the field held before.
       c.Font.Bold = false;
       for (const std::string& style : r.value.items) {
         if (style != "fsBold") r.Fail("unknown style '" + style + "'");
         c.Font.Bold = true;
       }
     }},
};

// Like ControlRule, but without a mask, as there is a single kind of form.
struct FormRule {
  std::string_view name;
  void (*apply)(FormLayout&, const Reader&);
};

// Width and ClientWidth, and likewise the heights, go to fields of their own. A layout may give
// both, and no choice between them is made here.
const FormRule kFormRules[] = {
    {"Caption", [](FormLayout& f, const Reader& r) { f.Caption = r.String(); }},
    {"Left", [](FormLayout& f, const Reader& r) { f.Left = r.Integer(); }},
    {"Top", [](FormLayout& f, const Reader& r) { f.Top = r.Integer(); }},
    {"Width", [](FormLayout& f, const Reader& r) { f.Width = r.Integer(); }},
    {"Height", [](FormLayout& f, const Reader& r) { f.Height = r.Integer(); }},
    {"ClientWidth", [](FormLayout& f, const Reader& r) { f.ClientWidth = r.Integer(); }},
    {"ClientHeight", [](FormLayout& f, const Reader& r) { f.ClientHeight = r.Integer(); }},
    {"OnCreate", [](FormLayout& f, const Reader& r) { f.OnCreate = r.Handler(); }},
};

// Used in both directions: NewControl looks up the kind by its name, and ControlProperty looks up
// the name by its kind for an error message.
constexpr std::array<std::pair<std::string_view, ControlKind>, 5> kKinds{{
    {"TLabel", ControlKind::Label},
    {"TImage", ControlKind::Image},
    {"TEdit", ControlKind::Edit},
    {"TButton", ControlKind::Button},
    {"TRadioButton", ControlKind::RadioButton},
}};

// "object Name: Kind" split into name and kind, or nothing for another line.
std::optional<std::pair<std::string, std::string>> ObjectHeader(std::string_view line, int number) {
  // The blank is part of the match, so a name that merely begins with "object" goes on to be read
  // as a property. A bare "object" does too, as lines come trimmed, and fails there for want of
  // '='.
  constexpr std::string_view kObject = "object ";
  if (line.substr(0, kObject.size()) != kObject) return std::nullopt;
  const std::string_view rest = line.substr(kObject.size());
  const std::size_t colon = rest.find(':');
  if (colon == std::string_view::npos) throw LayoutError(number, "expected 'object Name: Kind'");
  const std::string_view name = Trim(rest.substr(0, colon));
  const std::string_view kind = Trim(rest.substr(colon + 1));
  // Neither part may be empty or dotted. A second colon ends up in `kind` and fails here as well.
  if (!IsIdentifier(name) || !IsIdentifier(kind)) {
    throw LayoutError(number, "expected 'object Name: Kind'");
  }
  return std::pair{std::string(name), std::string(kind)};
}

// The reader of one layout text, line by line. Where it stands decides what
// a line may be:
//   kBeforeForm  only the form's "object" line (blank lines aside);
//   kInForm      the form's properties, a control's "object", the form's "end";
//   kInControl   the control's properties and its "end" (no nested objects);
//   kAfterForm   nothing but blank lines.
class LayoutParser {
 public:
  // Keeps a view and a reference, not copies, so what both arguments refer to must live until Read
  // returns.
  LayoutParser(std::string_view formClass, const std::function<bool(std::string_view)>& handlerTest)
      : className(formClass), isHandler(handlerTest) {}

  // Good for one call per parser: the place, the line number and the names carry over from line to
  // line, and the form is moved out at the end.
  FormLayout Read(std::string_view text) {
    while (!text.empty()) {
      const std::size_t newline = text.find('\n');
      const std::string_view line = Trim(text.substr(0, newline));
      text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
      // Blank lines count too, so the numbers in messages, from 1 on, are those of the whole text.
      ++number;
      if (!line.empty()) ReadLine(line);
    }
    // The text has run out. Inside the form or a control an 'end' is still owed; before the form
    // there were at most blank lines.
    if (place != Place::kAfterForm) {
      throw LayoutError(number, place == Place::kBeforeForm ? "the layout is empty" : "'end' is missing");
    }
    // `form` is a member, so without the move it would be copied.
    return std::move(form);
  }

 private:
  enum class Place { kBeforeForm, kInForm, kInControl, kAfterForm };

  void ReadLine(std::string_view line) {
    // Tested before anything else, so the kAfterForm cases in Object and End are not reached from
    // here.
    if (place == Place::kAfterForm) throw LayoutError(number, "text after the form's 'end'");
    if (const auto header = ObjectHeader(line, number)) {
      const auto& [name, kind] = *header;
      Object(name, kind);
    } else if (line == "end") {
      End();
    } else {
      Property(line);
    }
  }

  // Opens the form or, inside it, a control. The form's name is not entered in `names`, so a
  // control may bear the same one.
  void Object(const std::string& name, const std::string& kind) {
    switch (place) {
      case Place::kBeforeForm:
        if (kind != className) {
          throw LayoutError(number, "the form is of class '" + kind + "', expected '" + std::string(className) + "'");
        }
        form.Name = name;
        form.ClassName = kind;
        form.Line = number;
        place = Place::kInForm;
        break;
      case Place::kInForm:
        // Added before its properties are read; Property then fills it in place through
        // Controls.back().
        form.Controls.push_back(NewControl(name, kind));
        place = Place::kInControl;
        break;
      case Place::kInControl:
      case Place::kAfterForm:
        throw LayoutError(number, "a control cannot hold other controls");
    }
    // Each object starts with no properties seen, so Left can be given for the form and again for
    // a control.
    seen.clear();
  }

  ControlLayout NewControl(const std::string& name, const std::string& kind) {
    ControlLayout control;
    control.Name = name;
    control.Line = number;
    bool known = false;
    for (const auto& [kindName, controlKind] : kKinds) {
      if (kindName == kind) {
        control.Kind = controlKind;
        known = true;
      }
    }
    if (!known) throw LayoutError(number, "unknown control kind '" + kind + "'");
    // insert tells through `second` whether the name was new, so test and entry are one step. Case
    // counts: Edit1 and edit1 are two controls.
    if (!names.insert(name).second) throw LayoutError(number, "a second control named '" + name + "'");
    return control;
  }

  // Closes one level: a control goes back to the form, and the form goes to kAfterForm.
  void End() {
    switch (place) {
      case Place::kBeforeForm:
        throw LayoutError(number, "'end' without 'object'");
      case Place::kInForm:
        place = Place::kAfterForm;
        break;
      case Place::kInControl:
        place = Place::kInForm;
        break;
      case Place::kAfterForm:
        break;
    }
    seen.clear();
  }

  void Property(std::string_view line) {
    const std::size_t equals = line.find('=');
    // The first '=' splits the line, so Caption = 'a=b' keeps the second in its value. Without
    // any, substr takes the whole line and the test below throws before equals + 1 is used.
    const std::string property(Trim(line.substr(0, equals)));
    if (equals == std::string_view::npos || !IsIdentifier(property, true)) {
      throw LayoutError(number, "expected 'name = value', 'object' or 'end'");
    }
    if (place == Place::kBeforeForm) throw LayoutError(number, "a property before the form's 'object'");
    if (!seen.insert(property).second) throw LayoutError(number, "a second value for " + property);
    const Value value = ParseValue(Trim(line.substr(equals + 1)), number);
    const Reader reader{isHandler, property, value, number};
    if (place == Place::kInForm) {
      FormProperty(property, reader);
    } else {
      // The place can be nothing but kInControl here, and Object has added a control before
      // setting it, so back() has an element.
      ControlProperty(form.Controls.back(), property, reader);
    }
  }

  void FormProperty(const std::string& property, const Reader& reader) {
    bool applied = false;
    for (const FormRule& rule : kFormRules) {
      if (rule.name == property) {
        rule.apply(form, reader);
        applied = true;
      }
    }
    if (!applied) throw LayoutError(number, "unknown property '" + property + "' of " + form.ClassName);
  }

  // A name that belongs to another kind is refused like an unknown one: TabOrder in a TLabel gives
  // "unknown property 'TabOrder' of TLabel".
  void ControlProperty(ControlLayout& control, const std::string& property, const Reader& reader) {
    bool applied = false;
    for (const ControlRule& rule : kControlRules) {
      if (rule.name == property && (rule.kinds & Bit(control.Kind)) != 0) {
        rule.apply(control, reader);
        applied = true;
      }
    }
    if (!applied) {
      std::string kind;
      for (const auto& [kindName, controlKind] : kKinds) {
        if (controlKind == control.Kind) kind = kindName;
      }
      throw LayoutError(number, "unknown property '" + property + "' of " + kind);
    }
  }

  std::string_view className;
  const std::function<bool(std::string_view)>& isHandler;
  FormLayout form;
  Place place = Place::kBeforeForm;
  std::set<std::string> names;  // of the controls so far
  std::set<std::string> seen;   // properties of the current object
  int number = 0;               // of the line read last
};

}  // namespace

// A new parser for each call, so nothing carries over between layouts. FocusControl and Picture
// are stored as names and not looked up here.
FormLayout ReadLayout(std::string_view text, std::string_view className,
                      const std::function<bool(std::string_view)>& isHandler) {
  return LayoutParser(className, isHandler).Read(text);
}

}  // namespace gui
