/*
 * Reads a script line by line, turns each line into a Command, carries it out on the engine and
 * writes results and failures as JSON lines. Text passes through parse_line, whose Cursor reads
 * words and values, then through execute, which calls the engine, and ends in print_value or
 * print_error. Printed values are kept by line number, so that a later line can use one as $N.
 * Named objects live in a map with a creation-order list beside it; the two have to change
 * together, because the final clean-up walks the list backwards. Engine messages are cleared
 * around each command, so a failure reports only what that command caused.
 */
#include "standin/runner.hpp"

#include "standin/blocks.hpp"

#include <charconv>
#include <chrono>
#include <cmath>
#include <istream>
#include <ostream>
#include <thread>

namespace standin {

// ---- parsing ----

namespace {

// Bounds the recursion between value() and array(), so that a line of endless brackets gives an
// error and does not exhaust the stack. The outermost value has depth 0 and a value at depth 64 is
// the last one accepted.
constexpr int k_max_depth = 64;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// '(' and '[' are left out on purpose: token() stops at them by its own test, and delimited() then
// reports them, as in 5(.
bool ends_token(char c) { return is_space(c) || c == ',' || c == ']' || c == ')' || c == '#'; }

// Gives -1 for anything else, so callers test for a negative result before they combine digits.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xc0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    out += static_cast<char>(0xe0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

// A reader that moves once from left to right over one line. Its parsing methods return false
// after recording an error and leave pos where they stopped, so a caller gives up at the first
// false. It holds a view and a reference, so the text and the lookup function have to outlive it.
struct Cursor {
  std::string_view text;
  size_t pos = 0;
  const PrintedValue& printed;
  std::string error;

  bool at_end() const { return pos >= text.size(); }
  // The '\0' at the end matches none of the delimiters, so callers can compare peek() with a
  // character without testing for the end first.
  char peek() const { return at_end() ? '\0' : text[pos]; }
  void skip_space() {
    while (!at_end() && is_space(text[pos])) ++pos;
  }
  // End of the line's content: the end or a comment.
  bool at_stop() {
    skip_space();
    return at_end() || peek() == '#';
  }
  // Keeps the first message, which comes from the innermost parser and is the most exact; later
  // calls do not overwrite it. The constant false lets callers write return fail(...).
  bool fail(std::string why) {
    if (error.empty()) error = std::move(why);
    return false;
  }
  std::string_view token() {
    size_t start = pos;
    while (!at_end() && !ends_token(text[pos]) && text[pos] != '(' && text[pos] != '[') ++pos;
    // Empty when pos already stands on a delimiter or at the end, so callers that need content
    // have to check for that.
    return text.substr(start, pos - start);
  }
  // A bare word of a command: anything up to white space or a comment.
  std::string_view word() {
    // Commas and brackets stay part of a word, which is what lets frames take host,client as one
    // word. A '#' ends it even without a space before it.
    skip_space();
    size_t start = pos;
    while (!at_end() && !is_space(text[pos]) && text[pos] != '#') ++pos;
    return text.substr(start, pos - start);
  }
  // Looks at the next character without consuming it. It rejects values run together, such as
  // "a""b", while the comma or bracket after an array element is left for array() to read.
  bool delimited() {
    if (at_end() || ends_token(peek())) return true;
    return fail("unexpected character '" + std::string(1, peek()) + "' after a value");
  }

  bool number(Value& out) {
    std::string_view t = token();
    if (t.empty()) return fail("expected a value");
    // std::from_chars accepts a minus sign but no plus, so a leading plus is dropped first. The
    // next test then refuses a second sign, because +-5 would otherwise be read as -5.
    std::string_view digits = t.front() == '+' ? t.substr(1) : t;
    if (digits.empty() || (digits.size() < t.size() && (digits.front() == '-' || digits.front() == '+')))
      return fail("not a value: " + std::string(t));
    // The spelling alone picks the type: 7 is an integer, 7.0 and 2e3 are floats. Words such as
    // inf and nan hold none of these characters, so they go to the integer branch and are refused.
    bool is_float = digits.find_first_of(".eE") != std::string_view::npos;
    const char* end = digits.data() + digits.size();
    if (is_float) {
      double x = 0;
      auto [p, ec] = std::from_chars(digits.data(), end, x);
      if (ec == std::errc::result_out_of_range) return fail("float out of range: " + std::string(t));
      // p has to reach the end of the token; otherwise 1.5x would pass as 1.5.
      if (ec != std::errc() || p != end) return fail("not a number: " + std::string(t));
      out = Value::real(x);
      return true;
    }
    int64_t x = 0;
    auto [p, ec] = std::from_chars(digits.data(), end, x);
    // A number beyond 64 bits, such as 9223372036854775808, is an error and is neither wrapped nor
    // turned into a float.
    if (ec == std::errc::result_out_of_range) return fail("integer out of range: " + std::string(t));
    if (ec != std::errc() || p != end) return fail("not a value: " + std::string(t));
    out = Value::integer(x);
    return true;
  }

  bool string(Value& out) {
    // The caller has already seen the quote, so it is skipped without a check.
    ++pos;  // the opening quote
    std::string s;
    while (true) {
      if (at_end()) return fail("unterminated string");
      char c = text[pos++];
      if (c == '"') break;
      if (c != '\\') {
        s += c;
        continue;
      }
      // A backslash as the last character of the line has nothing to escape.
      if (at_end()) return fail("unterminated string");
      char e = text[pos++];
      switch (e) {
        case 'n': s += '\n'; break;
        case 't': s += '\t'; break;
        case 'r': s += '\r'; break;
        case '0': s += '\0'; break;
        case '"': s += '"'; break;
        case '\\': s += '\\'; break;
        case 'u': {
          uint32_t cp = 0;
          for (int k = 0; k < 4; ++k) {
            // Tests for the end before reading, so a line that breaks off inside the escape fails
            // like a wrong digit does.
            int d = at_end() ? -1 : hex_digit(text[pos]);
            if (d < 0) return fail("\\u needs four hex digits");
            cp = cp * 16 + static_cast<uint32_t>(d);
            ++pos;
          }
          append_utf8(s, cp);
          break;
        }
        default: return fail(std::string("unknown escape \\") + e);
      }
    }
    out = Value::string(std::move(s));
    return delimited();
  }

  bool hex(Value& out) {
    // value() has matched this prefix already. Nothing after it is valid too and gives an empty
    // byte array.
    pos += 4;  // "hex:"
    std::string_view t = token();
    // Has to come before the loop, which reads t[k + 1] without a bounds check of its own.
    if (t.size() % 2 != 0) return fail("odd number of hex digits");
    std::vector<uint8_t> bytes;
    bytes.reserve(t.size() / 2);
    for (size_t k = 0; k < t.size(); k += 2) {
      int hi = hex_digit(t[k]), lo = hex_digit(t[k + 1]);
      if (hi < 0 || lo < 0) return fail("not a hex digit in hex:" + std::string(t));
      bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    out = Value::packed_bytes(std::move(bytes));
    return delimited();
  }

  // Calls number() directly and not value(), so strings, arrays and $N are refused as coordinates.
  // Integers are accepted and widened: v(1, 2.5) gives 1 and 2.5.
  bool vector(Value& out) {
    pos += 2;  // "v("
    double xy[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
      skip_space();
      Value n;
      if (!number(n)) return false;
      xy[k] = n.type == TYPE_FLOAT ? n.f : static_cast<double>(n.i);
      skip_space();
      // The first round expects the comma and the second the closing bracket; number() stops in
      // front of both because they end a token.
      if (peek() != (k == 0 ? ',' : ')')) return fail(k == 0 ? "v( needs x,y" : "v(x,y needs a closing )");
      ++pos;
    }
    out = Value::vector2(to_float32(xy[0]), to_float32(xy[1]));
    return delimited();
  }

  bool array(Value& out, int depth) {
    ++pos;  // '['
    std::vector<Value> items;
    skip_space();
    // The empty array needs its own branch, because value() would fail on the ']'. For the same
    // reason a trailing comma, as in [1,], is an error.
    if (peek() == ']') {
      ++pos;
      out = Value::array({});
      return delimited();
    }
    while (true) {
      Value e;
      // The only place where the depth grows; value() compares it with k_max_depth.
      if (!value(e, depth + 1)) return false;
      items.push_back(std::move(e));
      skip_space();
      if (peek() == ',') {
        ++pos;
        continue;
      }
      if (peek() == ']') {
        ++pos;
        break;
      }
      return fail(at_end() ? "unterminated array" : "expected , or ] in an array");
    }
    out = Value::array(std::move(items));
    return delimited();
  }

  // Copies the value that an earlier line printed, so the new command does not depend on the
  // stored one afterwards.
  bool reference(Value& out) {
    ++pos;  // '$'
    std::string_view t = token();
    int64_t n = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    if (t.empty() || ec != std::errc() || p != t.data() + t.size() || n <= 0)
      return fail("$ needs a line number");
    // An empty lookup function counts as having no printed values, so parsing also works without a
    // runner behind it.
    const Value* v = printed ? printed(n) : nullptr;
    if (v == nullptr) return fail("line " + std::to_string(n) + " printed no value");
    out = *v;
    return true;
  }

  bool value(Value& out, int depth) {
    if (depth > k_max_depth) return fail("arrays nested too deep");
    skip_space();
    if (at_end() || peek() == '#') return fail("expected a value");
    char c = peek();
    std::string_view rest = text.substr(pos);
    if (c == '"') return string(out);
    if (c == '[') return array(out, depth);
    if (c == '$') return reference(out);
    // The two prefixes are tested on the raw text, because token() would stop at the '(' and
    // return just v.
    if (rest.substr(0, 2) == "v(") return vector(out);
    if (rest.substr(0, 4) == "hex:") return hex(out);
    size_t save = pos;
    std::string_view t = token();
    if (t == "true" || t == "false") {
      out = Value::boolean(t == "true");
      return delimited();
    }
    if (t == "null") {
      out = Value{};
      return delimited();
    }
    // number() reads the token again by itself, so the position goes back to where the word began.
    pos = save;
    return number(out) && delimited();
  }
};

struct Usage {
  // The word typed in the script, the operation it selects and the form shown after a mistake.
  const char* word;
  Op op;
  const char* form;
};

// A new command needs a row here, a case in parse_line that reads its words and a case in execute.
constexpr Usage k_usages[] = {
    {"new", Op::New, "new NAME CLASS"},
    {"free", Op::Free, "free NAME"},
    {"set", Op::Set, "set NAME PROPERTY VALUE"},
    {"get", Op::Get, "get NAME PROPERTY"},
    {"ready", Op::Ready, "ready NAME"},
    {"frames", Op::Frames, "frames NAME N [FRACTION]"},
    {"call", Op::Call, "call NAME METHOD ARG..."},
    {"static", Op::Static, "static CLASS METHOD ARG..."},
    {"userdir", Op::Userdir, "userdir PATH"},
    {"wait", Op::Wait, "wait MS"},
    {"describe", Op::Describe, "describe CLASS"},
};

}  // namespace

// Accepts exactly one value, with white space or a comment after it. An empty text fails with
// "expected a value".
bool parse_value(std::string_view text, const PrintedValue& printed, Value& out, std::string& error) {
  Cursor c{text, 0, printed, {}};
  if (!c.value(out, 0) || !c.at_stop()) {
    // An empty error means the value itself parsed and something followed it, as in 1 2.
    error = c.error.empty() ? "more than one value" : c.error;
    return false;
  }
  return true;
}

bool parse_line(std::string_view line, const PrintedValue& printed, Command& out, std::string& error) {
  out = Command{};
  Cursor c{line, 0, printed, {}};
  // A blank line or a comment succeeds with a default Command.
  if (c.at_stop()) return true;
  std::string_view word = c.word();
  const Usage* usage = nullptr;
  for (const Usage& u : k_usages)
    if (word == u.word) usage = &u;
  if (usage == nullptr) {
    error = "unknown command " + std::string(word);
    return false;
  }
  // Puts the reason in front of the command's form: a bare wait gives "missing a number; usage:
  // wait MS". It needs usage to be set, so it is defined after the check for an unknown command.
  auto bad = [&](const std::string& why) {
    error = (why.empty() ? std::string() : why + "; ") + "usage: " + usage->form;
    return false;
  };
  // Returns false without a message when the line is used up; the caller words the error.
  auto name = [&](std::string& into) {
    if (c.at_stop()) return false;
    into = std::string(c.word());
    return true;
  };
  // Reads through value(), so $N works here when that line printed an integer. Floats such as 3.0
  // and negative numbers are refused.
  auto whole_number = [&](int64_t& into) {
    Value v;
    if (!c.value(v, 0)) return false;
    if (v.type != TYPE_INT || v.i < 0) return c.fail("expected a whole number");
    into = v.i;
    return true;
  };
  Op op = usage->op;
  out.op = op;
  switch (op) {
    case Op::New:
    case Op::Get:
    case Op::Set:
    case Op::Call:
    case Op::Static:
      // The || fixes the order: the first word goes to target and the second to member.
      if (!name(out.target) || !name(out.member)) return bad("missing a word");
      break;
    case Op::Free:
    case Op::Ready:
    case Op::Frames:
    case Op::Describe:
      if (!name(out.target)) return bad("missing a word");
      break;
    case Op::Userdir:
      c.skip_space();
      // Quoting is the way to give a path with a space or a '#', since a bare word ends at either.
      if (c.peek() == '"') {
        Value v;
        if (!c.string(v)) return bad(c.error);
        out.member = v.s;
      } else if (!name(out.member)) {
        return bad("missing a path");
      }
      break;
    case Op::Wait:
      if (c.at_stop()) return bad("missing a number");
      if (!whole_number(out.count)) return bad(c.error);
      break;
    case Op::None:
      break;
  }
  if (op == Op::Frames) {
    if (c.at_stop()) return bad("missing a number");
    if (!whole_number(out.count)) return bad(c.error);
    // The fraction is optional; without it the value from Command's default stays.
    if (!c.at_stop()) {
      Value f;
      if (!c.value(f, 0)) return bad(c.error);
      if (f.type != TYPE_FLOAT && f.type != TYPE_INT) return bad("the fraction is a number");
      out.fraction = f.type == TYPE_FLOAT ? f.f : static_cast<double>(f.i);
    }
  }
  if (op == Op::Set || op == Op::Call || op == Op::Static) {
    // Reads to the end of the line even for set, so that a second value is reported as "one value
    // only".
    while (!c.at_stop()) {
      Value v;
      if (!c.value(v, 0)) return bad(c.error);
      out.args.push_back(std::move(v));
    }
    // execute relies on this when it takes args[0] for set.
    if (op == Op::Set && out.args.size() != 1) return bad(out.args.empty() ? "missing the value" : "one value only");
  }
  // Catches leftovers after the commands that do not read a list of values.
  if (!c.at_stop()) return bad("too many words");
  return true;
}

// ---- printing ----

std::string format_double(double x) {
  // JSON has no numbers for these, so they are printed as strings.
  if (std::isnan(x)) return "\"nan\"";
  if (std::isinf(x)) return x > 0 ? "\"inf\"" : "\"-inf\"";
  char buf[64];
  // Without a precision argument, std::to_chars writes the shortest text that reads back to the
  // same double: 0.1 stays 0.1 and 3.0 becomes 3.
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, ec == std::errc() ? p : buf);
}

std::string json_string(std::string_view text) {
  static const char* const digits = "0123456789abcdef";
  std::string out = "\"";
  // k advances by a whole character, or by one byte after a malformed one, so one bad byte does
  // not swallow the valid text after it.
  for (size_t k = 0; k < text.size();) {
    const auto c = static_cast<unsigned char>(text[k]);
    const size_t n = blocks::utf8_sequence_length(text.substr(k));
    if (n == 0) {
      out += "\\ufffd";  // a byte that is no part of a UTF-8 character
      ++k;
      continue;
    }
    // A multi-byte character is copied unchanged, as JSON text may hold UTF-8. The branches below
    // therefore deal with single bytes.
    if (n > 1) {
      out.append(text.substr(k, n));
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7f) {
      out += "\\u00";
      out += digits[c >> 4];
      out += digits[c & 15];
    } else {
      out += static_cast<char>(c);
    }
    k += n;
  }
  return out + "\"";
}

namespace {


// each has to return finished JSON text, since its result is inserted without quoting. An empty
// vector gives [].
template <class T, class F>
std::string json_list(const std::vector<T>& xs, F&& each) {
  std::string out = "[";
  for (size_t k = 0; k < xs.size(); ++k) {
    if (k != 0) out += ',';
    out += each(xs[k]);
  }
  return out + "]";
}

}  // namespace

// Recurses through arrays and dictionaries. class_of supplies the class name of an object; when it
// is empty, objects print as "Object".
std::string to_json(const Value& v, const std::function<std::string(ObjectPtr)>& class_of) {
  static const char* const digits = "0123456789abcdef";
  auto number = [](auto x) { return format_double(static_cast<double>(x)); };
  auto integer = [](auto x) { return std::to_string(x); };
  auto inner = [&](const Value& e) { return to_json(e, class_of); };
  switch (v.type) {
    case TYPE_NIL: return "null";
    case TYPE_BOOL: return v.b ? "true" : "false";
    case TYPE_INT: return std::to_string(v.i);
    case TYPE_FLOAT: return format_double(v.f);
    case TYPE_STRING:
    case TYPE_STRING_NAME: return json_string(v.s);
    case TYPE_OBJECT:
      if (v.object == nullptr) return "null";
      return "{\"object\":" + json_string(class_of ? class_of(v.object) : std::string("Object")) + "}";
    case TYPE_DICTIONARY: {
      std::string out = "{";
      // Stops at the shorter of the two lists, so a key without an item is left out.
      for (size_t k = 0; k < v.keys.size() && k < v.items.size(); ++k) {
        if (k != 0) out += ',';
        const Value& key = v.keys[k];
        bool text = key.type == TYPE_STRING || key.type == TYPE_STRING_NAME;
        // JSON keys have to be strings, so any other key is written as JSON first and then quoted:
        // the integer 5 becomes "5".
        out += json_string(text ? key.s : to_json(key, class_of));
        out += ':';
        out += to_json(v.items[k], class_of);
      }
      return out + "}";
    }
    case TYPE_ARRAY:
      if (v.element.type != TYPE_NIL)
        return "{\"Array[" + std::string(type_name(v.element.type)) + "]\":" + json_list(v.items, inner) + "}";
      return json_list(v.items, inner);
    case TYPE_PACKED_BYTE_ARRAY: {
      std::string out = "\"hex:";
      for (uint8_t b : v.bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
      }
      return out + "\"";
    }
    case TYPE_PACKED_INT32_ARRAY: return json_list(v.i32, integer);
    case TYPE_PACKED_INT64_ARRAY: return json_list(v.i64, integer);
    case TYPE_PACKED_FLOAT32_ARRAY: return json_list(v.f32, number);
    case TYPE_PACKED_FLOAT64_ARRAY: return json_list(v.f64, number);
    case TYPE_PACKED_STRING_ARRAY: return json_list(v.strings, [](const std::string& s) { return json_string(s); });
    case TYPE_PACKED_VECTOR2_ARRAY: {
      std::string out = "[";
      // vec2 is flat, with x and y in turn: 1, 2, 3, 4 prints as [[1,2],[3,4]]. The test on k + 1
      // keeps the read of y inside the vector.
      for (size_t k = 0; k + 1 < v.vec2.size(); k += 2)
        out += (k != 0 ? ",[" : "[") + number(v.vec2[k]) + "," + number(v.vec2[k + 1]) + "]";
      return out + "]";
    }
    default: {
      // The remaining types hold their floats in v.v, and the type tells how many of them count. A
      // type with none prints as null.
      size_t n = inline_float_count(v.type);
      if (n == 0) return "null";
      std::vector<float> xs(v.v.begin(), v.v.begin() + static_cast<std::ptrdiff_t>(n));
      return json_list(xs, number);
    }
  }
}

namespace {

// A declared type as a script reads it: an Array with an element type hint shows it.
std::string declared_type(const ArgRecord& a) {
  constexpr uint32_t k_hint_array_type = 31;
  // All three conditions are needed; an Array without a usable hint shows its plain type name.
  if (a.type == TYPE_ARRAY && a.hint == k_hint_array_type && !a.hint_string.empty())
    return "Array[" + a.hint_string + "]";
  return type_name(a.type);
}

}  // namespace

// Builds an ordinary Value, so the description is printed like any other result and can be used
// again as $N.
Value describe(const ClassRecord& c) {
  // Keeps the fields in the order given, which becomes the key order of the printed JSON.
  auto dict = [](std::vector<std::pair<const char*, Value>> fields) {
    std::vector<Value> keys, values;
    for (auto& [k, v] : fields) {
      keys.push_back(Value::string(k));
      values.push_back(std::move(v));
    }
    return Value::dictionary(std::move(keys), std::move(values));
  };
  std::vector<Value> methods;
  for (const MethodRecord& m : c.methods) {
    std::vector<Value> args;
    for (const ArgRecord& a : m.args)
      args.push_back(dict({{"name", Value::string(a.name)}, {"type", Value::string(declared_type(a))}}));
    // A method without a return value gets a nil Value, which prints as null and so differs from a
    // type name.
    methods.push_back(dict({{"name", Value::string(m.name)},
                            {"flags", Value::integer(m.flags)},
                            {"args", Value::array(std::move(args))},
                            {"returns", m.has_return ? Value::string(declared_type(m.return_info)) : Value{}}}));
  }
  std::vector<Value> properties;
  for (const PropertyRecord& p : c.properties)
    properties.push_back(dict({{"name", Value::string(p.name)},
                               {"type", Value::string(type_name(p.type))},
                               {"getter", Value::string(p.getter)},
                               {"setter", Value::string(p.setter)}}));
  std::vector<Value> names, values;
  for (const ConstantRecord& k : c.constants) {
    names.push_back(Value::string(k.name));
    values.push_back(Value::integer(k.value));
  }
  return dict({{"class", Value::string(c.name)},
               {"base", Value::string(c.parent)},
               {"runtime", Value::boolean(c.info.is_runtime != 0)},
               {"methods", Value::array(std::move(methods))},
               {"properties", Value::array(std::move(properties))},
               {"constants", Value::dictionary(std::move(names), std::move(values))}});
}

// ---- running ----

const char* const k_runner_help = R"(usage: zun-standin [--descriptor PATH] [SCRIPT]

Loads the extension library through its descriptor (default: zun_client.gdextension beside this program)
into the stand-in engine, initialises the levels core, servers and scene, and runs a script read from SCRIPT
or, without one, from standard input. One command a line; '#' starts a comment.

  new NAME CLASS             create an object (Horde, LanScan) and call it NAME
  free NAME                  free it (a reference-counted one: drop the script's reference)
  set NAME PROPERTY VALUE    write a property through its setter
  get NAME PROPERTY          read a property through its getter
  ready NAME                 call _ready
  frames NAME N [FRACTION]   N physics frames at delta 1/30, each followed by one drawn frame
                             (_process, delta 1/30) at that interpolation fraction (default 1.0);
                             NAME may be several names joined by commas (a host and its clients), which
                             take each frame in turn
  call NAME METHOD ARG...    checked call of a method
  static CLASS METHOD ARG... call a static method without an instance
  userdir PATH               set the user data directory (a word or a quoted string)
  wait MS                    sleep MS milliseconds
  describe CLASS             what the engine learnt of a class

Values: integers (42, -7); floats with a dot or an exponent (1.5, 2e3); true, false; null;
"strings" with backslash escapes (\n \t \r \0 \" \\ \uXXXX); v(x,y) a Vector2; hex:0a1b... a
PackedByteArray; [a, b, ...] an Array of values; $N the value printed by line N.

Every get, call, static and describe line prints one JSON line
  {"line":N,"ok":true,"value":...}   or   {"line":N,"ok":false,"error":"..."}
and so does every other line that fails (a malformed line included; the script goes on). A failed
call's error carries the messages the library printed. Dictionaries keep their key order; packed
arrays print as arrays (bytes as "hex:..."); an Array typed to one element type as
{"Array[TYPE]":[...]}; Vector2 as [x,y], Rect2 as [x,y,w,h], Color as
[r,g,b,a]; floats in the shortest text that reads back to the same double; an object as
{"object":CLASS}. Text is printed as UTF-8; a byte that is not part of a well-formed UTF-8
character prints as \ufffd. describe prints
  {"class":...,"base":...,"runtime":...,"methods":[{"name":...,"flags":...,"args":[{"name":...,"type":...}],
   "returns":...}],"properties":[{"name":...,"type":...,"getter":...,"setter":...}],"constants":{...}}
in registration order ("returns" is null for a method that returns nothing; a typed Array shows as
Array[TYPE]; "runtime" is false for a class the editor runs as a tool class).

The user data directory is a fresh temporary directory, removed when the runner ends (also when SIGINT
or SIGTERM stops it, which then ends it as that signal does), unless a userdir line names one. The
runner exits with 1 when any line printed "ok":false (the script still runs to its end), 2 on a usage
error or a script that cannot be read as a file (a directory, a missing or unreadable file), else 0.
)";

// Frees what the script left behind, so engine_ still has to be usable at this point.
Runner::~Runner() { free_all(); }

// Says nothing about whether the object still lives; callers ask engine_.alive before they use the
// pointer.
ObjectPtr Runner::object(const std::string& name) const {
  auto it = objects_.find(name);
  return it == objects_.end() ? nullptr : it->second;
}

// Works from the newest object to the oldest, so an object goes before those that were created
// ahead of it.
void Runner::free_all() {
  while (!order_.empty()) {
    std::string name = order_.back();
    order_.pop_back();
    // Relies on each name in order_ being in objects_ as well; operator[] would otherwise add a
    // null entry.
    ObjectPtr o = objects_[name];
    objects_.erase(name);
    // An object may have ended in some other way since it was named, and must not be freed twice.
    if (!engine_.alive(o)) continue;
    // A counted object gives up just the script's reference and may live on if something else
    // holds it; an object without a count is destroyed outright.
    if (engine_.reference_count(o) > 0)
      engine_.release(o);
    else
      engine_.destroy(o);
  }
}

void Runner::print_value(int64_t line, const Value& value) {
  out_ << "{\"line\":" << line << ",\"ok\":true,\"value\":"
       << to_json(value, [this](ObjectPtr o) { return engine_.class_of(o); }) << "}\n";
  // Flushed line by line, so that a program reading the output through a pipe sees each answer
  // before the next command runs.
  out_.flush();
  // Makes the value available as $N. Failed lines store nothing, so a reference to one is an
  // error.
  printed_[line] = value;
}

void Runner::print_error(int64_t line, const std::string& error) {
  // Nothing here resets it, so one failed line marks the whole run while the script goes on.
  failed_ = true;
  out_ << "{\"line\":" << line << ",\"ok\":false,\"error\":" << json_string(error) << "}\n";
  out_.flush();
}

// mark is the number of messages before the command started. Newer ones are joined with line
// breaks, and fallback is used when there are none.
std::string Runner::errors_since(size_t mark, const std::string& fallback) {
  std::string out;
  const std::vector<ErrorLine>& errs = engine_.errors();
  for (size_t k = mark; k < errs.size(); ++k) {
    if (!out.empty()) out += '\n';
    out += errs[k].message;
  }
  return out.empty() ? fallback : out;
}

void Runner::run_line(std::string_view text, int64_t line_no) {
  Command c;
  std::string error;
  // The pointer leads into printed_ and is used only while the line is parsed, before the command
  // can store a new value.
  PrintedValue printed = [this](int64_t n) -> const Value* {
    auto it = printed_.find(n);
    return it == printed_.end() ? nullptr : &it->second;
  };
  if (!parse_line(text, printed, c, error)) return print_error(line_no, error);
  // Drops messages from before this command, so that they are not blamed on it.
  engine_.clear_errors();
  execute(c, line_no);
  engine_.clear_errors();
}

void Runner::execute(const Command& c, int64_t line) {
  // Reports the failure itself, so a caller simply returns on false. A name whose object has died
  // counts as unknown.
  auto target = [&](ObjectPtr& o) {
    o = object(c.target);
    if (o != nullptr && engine_.alive(o)) return true;
    print_error(line, "no object named " + c.target);
    return false;
  };
  // A command that prints nothing on success reports what the engine printed while it ran.
  auto quiet = [&](size_t mark) {
    if (engine_.errors().size() > mark) print_error(line, errors_since(mark, ""));
  };
  // Messages from the engine come first; the numeric call error is shown only when the engine
  // printed none.
  auto result = [&](const CallResult& r, size_t mark) {
    if (r.ok()) return print_value(line, r.value);
    print_error(line, errors_since(mark, "call error " + std::to_string(r.error.error) + " (argument " +
                                             std::to_string(r.error.argument) + ", expected " +
                                             std::to_string(r.error.expected) + ")"));
  };
  // Taken before the command touches the engine, as errors_since counts from here.
  size_t mark = engine_.errors().size();
  ObjectPtr o = nullptr;
  switch (c.op) {
    case Op::None: return;
    case Op::New: {
      if (objects_.count(c.target) != 0) return print_error(line, "an object named " + c.target + " exists");
      if (engine_.find_class(c.member) == nullptr) return print_error(line, "no extension class " + c.member);
      o = engine_.create(c.member);
      if (o == nullptr) return print_error(line, errors_since(mark, "cannot create " + c.member));
      // Both containers are updated only after creation succeeded, so a failed new leaves the name
      // free.
      objects_[c.target] = o;
      order_.push_back(c.target);
      return quiet(mark);
    }
    case Op::Free:
      if (!target(o)) return;
      // The name is dropped from both containers before the object is let go, so free_all will not
      // meet it again.
      objects_.erase(c.target);
      std::erase(order_, c.target);
      if (engine_.reference_count(o) > 0)
        engine_.release(o);
      else
        engine_.destroy(o);
      return quiet(mark);
    case Op::Set:
      if (!target(o)) return;
      if (CallResult r = engine_.set(o, c.member, c.args[0]); !r.ok()) return result(r, mark);
      return quiet(mark);
    case Op::Get:
      if (!target(o)) return;
      return result(engine_.get(o, c.member), mark);
    case Op::Ready:
      if (!target(o)) return;
      if (!engine_.ready(o)) return print_error(line, engine_.class_of(o) + " does not answer _ready");
      return quiet(mark);
    case Op::Frames: {
      // Several nodes, named with commas between, take each frame in turn (a host and its clients).
      std::vector<ObjectPtr> nodes;
      // For host,c1 the first round takes 0 to 4 and moves from to 5; the second finds no comma,
      // takes 5 to 7 and sets from to 8, which ends the loop. The <= lets a trailing comma yield
      // an empty name, which is then reported as unknown.
      size_t from = 0;
      const std::string all = c.target;
      while (from <= all.size()) {
        const size_t comma = std::min(all.find(',', from), all.size());
        const std::string one = all.substr(from, comma - from);
        ObjectPtr n = object(one);
        // The names are all resolved before the first frame, so a wrong one stops the command with
        // no node advanced.
        if (n == nullptr || !engine_.alive(n)) return print_error(line, "no object named " + one);
        nodes.push_back(n);
        from = comma + 1;
      }
      for (int64_t k = 0; k < c.count; ++k) {
        // Each node finishes frame k before any node starts frame k + 1, which keeps a host and
        // its clients in step.
        for (ObjectPtr n : nodes) {
          bool physics = engine_.physics_process(n, k_physics_delta);
          // Set between the two calls, so that _process draws with this command's fraction.
          engine_.set_interpolation_fraction(c.fraction);
          bool drawn = engine_.process(n, k_physics_delta);
          // One of the two callbacks is enough; a node with neither would make the frames
          // meaningless.
          if (!physics && !drawn)
            return print_error(line, engine_.class_of(n) + " answers neither _physics_process nor _process");
        }
      }
      return quiet(mark);
    }
    case Op::Call:
      if (!target(o)) return;
      return result(engine_.call(o, c.member, c.args), mark);
    case Op::Static:
      return result(engine_.call_static(c.target, c.member, c.args), mark);
    case Op::Userdir:
      engine_.set_user_data_dir(c.member);
      return;
    case Op::Wait:
      // Blocks the whole runner: no frames run and no line is read meanwhile.
      std::this_thread::sleep_for(std::chrono::milliseconds(c.count));
      return;
    case Op::Describe:
      if (const ClassRecord* rec = engine_.find_class(c.target)) return print_value(line, describe(*rec));
      return print_error(line, "no extension class " + c.target);
  }
}

void Runner::run(std::istream& in) {
  std::string text;
  // Counts blank lines and comments too, starting at 1, so $N and the printed "line" match the
  // line numbers of the script.
  int64_t line_no = 0;
  while (std::getline(in, text)) run_line(text, ++line_no);
}

}  // namespace standin
