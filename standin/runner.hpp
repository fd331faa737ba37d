// The script runner over the stand-in engine: one command a line, one JSON line for every get, call,
// static and describe line (and for every line that fails). The program `zun-standin` is this and a main.
#pragma once

#include "standin/engine.hpp"

#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

enum class Op { None, New, Free, Set, Get, Ready, Frames, Call, Static, Userdir, Wait, Describe };

struct Command {
  Op op = Op::None;    // None: a blank or comment line
  std::string target;  // NAME of new, free, set, get, ready, frames, call; CLASS of static, describe
  std::string member;  // CLASS of new, PROPERTY of set and get, METHOD of call and static; PATH of userdir
  std::vector<Value> args;  // the value of set, the arguments of call and static
  int64_t count = 0;        // N of frames, MS of wait
  double fraction = 1.0;    // FRACTION of frames
};

// The value printed by an earlier line, or null when that line printed none.
using PrintedValue = std::function<const Value*(int64_t line)>;

// Parses one script line; false with the reason in `error`.
bool parse_line(std::string_view line, const PrintedValue& printed, Command& out, std::string& error);
// Parses a text that holds exactly one value.
bool parse_value(std::string_view text, const PrintedValue& printed, Value& out, std::string& error);

// The value as JSON: Dictionaries keep key order (keys that are not strings print as their JSON text),
// packed arrays as arrays, bytes as "hex:…", vectors, rectangles, boxes and colours as arrays of numbers,
// floats in the shortest text that reads back to the same double ("inf", "-inf", "nan" as strings), an
// Object as {"object":CLASS} or null.
std::string to_json(const Value& value, const std::function<std::string(ObjectPtr)>& class_of = {});
std::string json_string(std::string_view text);
std::string format_double(double x);

// What the engine learnt of a class, as the describe line prints it.
Value describe(const ClassRecord& c);

inline constexpr double k_physics_delta = 1.0 / 30.0;

extern const char* const k_runner_help;

class Runner {
 public:
  Runner(Engine& engine, std::ostream& out) : engine_(engine), out_(out) {}
  ~Runner();  // frees the objects the script made
  // Runs one line, numbered from 1.
  void run_line(std::string_view text, int64_t line_no);
  // Runs every line of a script.
  void run(std::istream& in);
  // The objects the script holds, by name.
  ObjectPtr object(const std::string& name) const;
  void free_all();
  // Whether any line printed a failure.
  bool failed() const { return failed_; }

 private:
  void print_value(int64_t line, const Value& value);
  void print_error(int64_t line, const std::string& error);
  std::string errors_since(size_t mark, const std::string& fallback);
  void execute(const Command& c, int64_t line);

  Engine& engine_;
  std::ostream& out_;
  std::map<std::string, ObjectPtr> objects_;
  std::vector<std::string> order_;  // creation order, freed in reverse
  std::map<int64_t, Value> printed_;
  bool failed_ = false;
};

}  // namespace standin
