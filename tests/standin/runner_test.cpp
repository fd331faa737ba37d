/*
 * Tests the script runner from the inside out: the value and line parser, the JSON printer, whole
 * scripts against a small extension, the built program as a child process, and last the zun client
 * library loaded level by level. Parser tests take earlier results from printed_lines, so $N needs
 * no engine there. Script tests share a fixture that keeps one Engine per test, feeds text to a
 * new Runner and compares the JSON lines it prints. Program tests pass scripts through temporary
 * files or pipes and judge the output, the exit or wait status and what is left on disk.
 */
#include "standin/runner.hpp"

#include <gtest/gtest.h>

#include "print_value.hpp"

#include <cmath>
#include <cstdio>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <thread>

namespace standin {
namespace {

// Line 3 printed 42, line 5 printed a byte array; nothing else printed.
const Value* printed_lines(int64_t line) {
  // Both values are static because the function hands out their addresses, which must outlive the
  // call.
  static const Value forty_two = Value::integer(42);
  static const Value blob = Value::packed_bytes({0xde, 0xad});
  // A null pointer means the line printed no value; ValueErrors relies on that for $4.
  return line == 3 ? &forty_two : line == 5 ? &blob : nullptr;
}

// Parses text that is expected to be valid. EXPECT_TRUE records a failure without stopping, so
// after a bad parse the caller still gets a Value to compare and its loop goes on to the next row.
Value parse(const char* text) {
  Value v;
  std::string error;
  EXPECT_TRUE(parse_value(text, printed_lines, v, error)) << text << ": " << error;
  return v;
}

TEST(StandinRunnerParse, ValueForms) {
  struct Case {
    const char* text;
    Value value;
  };
  // The integer rows reach both ends of int64. A dot or an exponent makes a number real, so 2e3 is
  // the real 2000.0 and not an integer. The vector row compares with 0.1f because its components
  // are floats. The escape row gives std::string a length of 10, since the \0 inside would
  // otherwise end the text after eight characters.
  const Case cases[] = {
      {"0", Value::integer(0)},
      {"-17", Value::integer(-17)},
      {"+5", Value::integer(5)},
      {"9223372036854775807", Value::integer(INT64_MAX)},
      {"-9223372036854775808", Value::integer(INT64_MIN)},
      {"1.5", Value::real(1.5)},
      {"-0.25", Value::real(-0.25)},
      {"2e3", Value::real(2000.0)},
      {"1E-2", Value::real(0.01)},
      {".5", Value::real(0.5)},
      {"3.", Value::real(3.0)},
      {"true", Value::boolean(true)},
      {"false", Value::boolean(false)},
      {"null", Value{}},
      {"\"\"", Value::string("")},
      {"\"a b # c\"", Value::string("a b # c")},
      {R"("q\"b\\n\n\t\r\0x")", Value::string(std::string("q\"b\\n\n\t\r\0x", 10))},
      {R"("\u00e9\u20ac")", Value::string("\xc3\xa9\xe2\x82\xac")},
      {"v(1,2)", Value::vector2(1, 2)},
      {"v( -1.5 , 2e1 )", Value::vector2(-1.5f, 20)},
      {"v(0.1,0)", Value::vector2(0.1f, 0)},
      {"hex:", Value::packed_bytes({})},
      {"hex:0a1BfF", Value::packed_bytes({0x0a, 0x1b, 0xff})},
      {"[]", Value::array({})},
      {"[ 1 , \"x\" ,[true], v(1,1), hex:00 ]",
       Value::array({Value::integer(1), Value::string("x"), Value::array({Value::boolean(true)}), Value::vector2(1, 1),
                     Value::packed_bytes({0})})},
      {"$3", Value::integer(42)},
      {"[$5,$3]", Value::array({Value::packed_bytes({0xde, 0xad}), Value::integer(42)})},
      {"  7  # a comment", Value::integer(7)},
  };
  // On a mismatch GoogleTest shows both sides through PrintTo from print_value.hpp, so the types
  // appear next to the JSON.
  for (const Case& c : cases) EXPECT_EQ(parse(c.text), c.value) << c.text;
}

TEST(StandinRunnerParse, ValueErrors) {
  // A hundred open brackets must be refused for their depth, not for the missing end. The string
  // has a name because its row keeps just the c_str() pointer, which has to stay valid until the
  // loop is done.
  const std::string deep(100, '[');
  struct Case {
    const char* text;
    const char* error;  // a fragment of the reason
  };
  // Near misses of the valid forms. 9223372036854775808 is one above INT64_MAX and must not wrap
  // or turn into a float, 1e999 is beyond double, and hex:abc leaves half a byte over. $4 is well
  // formed but names a line without a value, while $0 and $x are refused for the number itself.
  const Case cases[] = {
      {"", "expected a value"},
      {"# only", "expected a value"},
      {"9223372036854775808", "integer out of range"},
      {"1e999", "float out of range"},
      {"12abc", "not a value"},
      {"1.2.3", "not a number"},
      {"+-3", "not a value"},
      {"e5", "not a number"},
      {"nan", "not a value"},
      {"True", "not a"},
      {"\"open", "unterminated string"},
      {"\"bad \\q\"", "unknown escape"},
      {"\"\\u12\"", "four hex digits"},
      {"\"a\"b", "unexpected character"},
      {"v(1)", "v( needs x,y"},
      {"v(1,2", "closing )"},
      {"v(x,2)", "not a value"},
      {"v(1,2)3", "unexpected character"},
      {"hex:abc", "odd number"},
      {"hex:zz", "not a hex digit"},
      {"[1 2]", "expected , or ]"},
      {"[1,", "expected a value"},
      {"[1", "unterminated array"},
      {"[,]", "expected a value"},
      {"$4", "line 4 printed no value"},
      {"$0", "line number"},
      {"$x", "line number"},
      {"1 2", "more than one value"},
      {deep.c_str(), "nested too deep"},
  };
  for (const Case& c : cases) {
    // Value and message are made anew for each row, so text left by one failure cannot satisfy the
    // next check.
    Value v;
    std::string error;
    EXPECT_FALSE(parse_value(c.text, printed_lines, v, error)) << c.text;
    // The table holds a fragment, so the wording around it may change without breaking the test.
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
  }
}

TEST(StandinRunnerParse, LineKinds) {
  struct Case {
    const char* text;
    Op op;
    // The object's name, or the class for static and describe lines.
    const char* target;
    // The second name on the line: the class for new, the property for set and get, the method for
    // call and static. A userdir line keeps its path here, without the quotes.
    const char* member;
    std::vector<Value> args;
    // The number of frames, or the milliseconds of a wait; 0 for the other kinds.
    int64_t count;
    // Stays 1.0 unless a frames line gives its own fraction.
    double fraction;
  };
  // Blank and comment lines succeed as Op::None, so they are not errors. Zero frames with a
  // fraction is a valid line, and the fraction may be written as an integer: "frames h 2 1" gives
  // 1.0. The $5 row shows that references are resolved during parsing, since args already holds
  // the bytes.
  const Case cases[] = {
      {"", Op::None, "", "", {}, 0, 1.0},
      {"   # just a comment", Op::None, "", "", {}, 0, 1.0},
      {"new h Horde", Op::New, "h", "Horde", {}, 0, 1.0},
      {"free h  # done", Op::Free, "h", "", {}, 0, 1.0},
      {"set h mob_count -5", Op::Set, "h", "mob_count", {Value::integer(-5)}, 0, 1.0},
      {"set h connect_to \"127.0.0.1:7000\"", Op::Set, "h", "connect_to", {Value::string("127.0.0.1:7000")}, 0, 1.0},
      {"get h seed", Op::Get, "h", "seed", {}, 0, 1.0},
      {"ready h", Op::Ready, "h", "", {}, 0, 1.0},
      {"frames h 30", Op::Frames, "h", "", {}, 30, 1.0},
      {"frames h 0 0.5", Op::Frames, "h", "", {}, 0, 0.5},
      {"frames h 2 1", Op::Frames, "h", "", {}, 2, 1.0},
      {"call h set_input v(1,0) v(0,1) true 3", Op::Call, "h", "set_input",
       {Value::vector2(1, 0), Value::vector2(0, 1), Value::boolean(true), Value::integer(3)}, 0, 1.0},
      {"call h disconnect", Op::Call, "h", "disconnect", {}, 0, 1.0},
      {"call h import $5", Op::Call, "h", "import", {Value::packed_bytes({0xde, 0xad})}, 0, 1.0},
      {"static Horde character_summary hex:01 [1,2]", Op::Static, "Horde", "character_summary",
       {Value::packed_bytes({1}), Value::array({Value::integer(1), Value::integer(2)})}, 0, 1.0},
      {"userdir /tmp/u", Op::Userdir, "", "/tmp/u", {}, 0, 1.0},
      {"userdir \"/tmp/with space\"", Op::Userdir, "", "/tmp/with space", {}, 0, 1.0},
      {"wait 250", Op::Wait, "", "", {}, 250, 1.0},
      {"describe Horde", Op::Describe, "Horde", "", {}, 0, 1.0},
  };
  for (const Case& c : cases) {
    Command cmd;
    std::string error;
    // ASSERT ends the test here, because the field checks below mean nothing for a Command that
    // did not parse.
    ASSERT_TRUE(parse_line(c.text, printed_lines, cmd, error)) << c.text << ": " << error;
    EXPECT_EQ(cmd.op, c.op) << c.text;
    EXPECT_EQ(cmd.target, c.target) << c.text;
    EXPECT_EQ(cmd.member, c.member) << c.text;
    EXPECT_EQ(cmd.args, c.args) << c.text;
    EXPECT_EQ(cmd.count, c.count) << c.text;
    // Exact comparison works because 0.5 and 1.0 have exact binary forms.
    EXPECT_EQ(cmd.fraction, c.fraction) << c.text;
  }
}

TEST(StandinRunnerParse, LineErrors) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Command words are case-sensitive, so New is unknown. -1 and 1.5 share the "whole number"
  // message, while 0 passes in LineKinds. "wait soon" fails with the value parser's own message,
  // so errors from a value reach the caller of parse_line.
  const Case cases[] = {
      {"spawn h Horde", "unknown command spawn"},
      {"New h Horde", "unknown command New"},
      {"new h", "usage: new NAME CLASS"},
      {"new h Horde extra", "too many words"},
      {"free", "usage: free NAME"},
      {"set h mob_count", "missing the value"},
      {"set h mob_count 1 2", "one value only"},
      {"set h mob_count [1", "unterminated array"},
      {"get h", "usage: get NAME PROPERTY"},
      {"ready", "usage: ready NAME"},
      {"frames h", "missing a number"},
      {"frames h -1", "whole number"},
      {"frames h 1.5", "whole number"},
      {"frames h 2 \"x\"", "the fraction is a number"},
      {"frames h 2 0.5 9", "too many words"},
      {"call h", "usage: call NAME METHOD ARG..."},
      {"call h m 1 \"open", "unterminated string"},
      {"static Horde", "usage: static CLASS METHOD ARG..."},
      {"userdir", "missing a path"},
      {"userdir \"open", "unterminated string"},
      {"wait", "missing a number"},
      {"wait soon", "not a value"},
      {"wait -5", "whole number"},
      {"describe", "usage: describe CLASS"},
      {"describe A B", "too many words"},
  };
  for (const Case& c : cases) {
    Command cmd;
    std::string error;
    EXPECT_FALSE(parse_line(c.text, printed_lines, cmd, error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
  }
}

// Pins the exact text of the output, which scripts' readers depend on. A typed array is wrapped in
// an object keyed by its type, so even an empty one shows what it holds. A dictionary keeps its
// insertion order, z before a, and the integer key 3 becomes "3" because JSON keys are strings.
TEST(StandinRunnerPrint, Json) {
  struct Case {
    Value value;
    const char* json;
  };
  const Case cases[] = {
      {Value{}, "null"},
      {Value::boolean(false), "false"},
      {Value::integer(INT64_MIN), "-9223372036854775808"},
      {Value::real(0.1), "0.1"},
      {Value::real(1.0), "1"},
      {Value::real(1e21), "1e+21"},
      {Value::real(-0.0), "-0"},
      {Value::real(static_cast<double>(0.1f)), "0.10000000149011612"},
      {Value::real(std::numeric_limits<double>::infinity()), "\"inf\""},
      {Value::real(-std::numeric_limits<double>::infinity()), "\"-inf\""},
      {Value::real(std::nan("")), "\"nan\""},
      {Value::string("a\"b\\c\n\x01\x7f\xc3\xa9"), R"("a\"b\\c\n\u0001\u007fé")"},
      // Bytes that are no part of a well-formed UTF-8 character: a stray continuation, a cut-off sequence,
      // an overlong form, a surrogate, beyond U+10FFFF; the characters around them stay.
      {Value::string("a\x80" "b\xe2\x82"), R"("a\ufffdb\ufffd\ufffd")"},
      {Value::string("\xc0\x80\xed\xa0\x80\xf4\x90\x80\x80\xf0\x9f\x98\x80"),
       "\"\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd\xf0\x9f\x98\x80\""},
      {Value::string_name("n"), "\"n\""},
      {Value::vector2(0.5f, -2), "[0.5,-2]"},
      {Value::rect2(1, 2, 3, 4), "[1,2,3,4]"},
      {Value::color(1, 0.5f, 0.25f, 0), "[1,0.5,0.25,0]"},
      {Value::aabb({1, 2, 3, 4, 5, 6}), "[1,2,3,4,5,6]"},
      {Value::object_ref(nullptr), "null"},
      {Value::array({}), "[]"},
      {Value::array({Value::integer(1), Value::array({Value{}})}), "[1,[null]]"},
      {Value::typed_array(TYPE_RECT2, {Value::rect2(1, 2, 3, 4)}), R"({"Array[Rect2]":[[1,2,3,4]]})"},
      {Value::typed_array(TYPE_RECT2, {}), R"({"Array[Rect2]":[]})"},
      {Value::dictionary({Value::string("z"), Value::string("a"), Value::integer(3)},
                         {Value::integer(1), Value::integer(2), Value::boolean(true)}),
       R"({"z":1,"a":2,"3":true})"},
      {Value::packed_bytes({}), "\"hex:\""},
      {Value::packed_bytes({0x0a, 0xff}), "\"hex:0aff\""},
      {Value::packed_int32({-1, 2}), "[-1,2]"},
      {Value::packed_int64({INT64_MAX}), "[9223372036854775807]"},
      {Value::packed_float32({0.1f}), "[0.10000000149011612]"},
      {Value::packed_float64({0.1, 2}), "[0.1,2]"},
      {Value::packed_strings({"a", ""}), R"(["a",""])"},
      {Value::packed_vector2({1, 2, 3, 4}), "[[1,2],[3,4]]"},
      {Value::packed_vector2({}), "[]"},
  };
  for (const Case& c : cases) EXPECT_EQ(to_json(c.value), c.json) << c.json;
  // The callback ignores its pointer and names the class itself, so the address of a local int is
  // enough; it just has to differ from the null that prints as "null".
  int dummy = 0;
  EXPECT_EQ(to_json(Value::object_ref(&dummy), [](ObjectPtr) { return std::string("MultiMesh"); }),
            R"({"object":"MultiMesh"})");
}

TEST(StandinRunnerPrint, FloatsReadBack) {
  // 1.0 / 3 needs many digits, 5e-324 is the smallest positive double and 1.7976931348623157e308
  // the largest finite one.
  for (double x : {0.1, 1.0 / 3, 2.0 / 3e-300, 123456789.125, 5e-324, 1.7976931348623157e308}) {
    std::string text = format_double(x);
    // Equality without a tolerance: the text must lead back to the same double, not to a close
    // one.
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), x) << text;
  }
}

// ---- whole scripts against the test extension ----

class StandinRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps GoogleTest from running the test body on an engine that did
    // not start.
    ASSERT_TRUE(engine.start(STANDIN_TEST_DESCRIPTOR)) << engine.load_error();
    values_at_start = live_value_objects();  // the names the extension keeps
  }
  // Runs a whole script and returns what it printed. Each call has its own Runner, so line numbers
  // start at 1 again, while the engine and its loaded extension carry over within the test.
  std::string run(const std::string& script) {
    std::ostringstream out;
    {
      // The inner scope ends the Runner before the text is read, while the engine and the stream
      // it was given still exist.
      Runner runner(engine, out);
      std::istringstream in(script);
      runner.run(in);
    }
    return out.str();
  }
  // GoogleTest builds a new fixture for each test, so no test sees another one's engine.
  Engine engine;
  // Baseline for the leak check: it is above zero when the extension holds values of its own, so a
  // test compares with this count and not with 0.
  int64_t values_at_start = 0;
};

TEST_F(StandinRunner, EveryLineKind) {
  const std::string script =
      "# a script\n"
      "new p Probe\n"
      "get p value\n"
      "set p value 41\n"
      "call p get_value\n"
      "static Probe twice $5\n"
      "ready p\n"
      "frames p 3 0.5\n"
      "call p stats\n"
      "call p frac\n"
      "userdir \"/tmp/the dir\"\n"
      "call p userdir\n"
      "wait 1\n"
      "call p echo [hex:0a1b, v(0.5,2), $3, \"s\", null, 1.5e0]\n"
      "new c Counter\n"
      "call c bump\n"
      "free c\n"
      "free p\n";
  EXPECT_EQ(run(script),
            "{\"line\":3,\"ok\":true,\"value\":7}\n"
            "{\"line\":5,\"ok\":true,\"value\":41}\n"
            "{\"line\":6,\"ok\":true,\"value\":82}\n"
            "{\"line\":9,\"ok\":true,\"value\":{\"ready\":1,\"physics\":3,\"process\":3,\"delta\":"
                + format_double(1.0 / 30) +
                "}}\n"
                "{\"line\":10,\"ok\":true,\"value\":0.5}\n"
                "{\"line\":12,\"ok\":true,\"value\":\"/tmp/the dir\"}\n"
                "{\"line\":14,\"ok\":true,\"value\":[\"hex:0a1b\",[0.5,2],7,\"s\",null,1.5]}\n"
                "{\"line\":16,\"ok\":true,\"value\":1}\n");
  // The script frees both objects itself. A String, Variant or Dictionary left undestroyed on the
  // way would show as a higher value count in the next check.
  EXPECT_EQ(engine.live_objects(), 0u);
  EXPECT_EQ(live_value_objects(), values_at_start);
}

TEST_F(StandinRunner, FailuresPrintAnErrorAndTheScriptGoesOn) {
  const std::string script =
      "bogus\n"
      "get nobody value\n"
      "new p Probe\n"
      "new p Probe\n"
      "new x Sprite2D\n"
      "call p fail\n"
      "call p get_value 1\n"
      "get p nothing\n"
      "static Probe get_value\n"
      "new c Counter\n"
      "ready c\n"
      "frames c 1\n"
      "describe Nothing\n"
      "call p get_value $6\n"
      "set p value \"x\"\n"
      "get p value\n"
      "call p no_such_method\n";
  std::istringstream out(run(script));
  // Splitting the output into lines lets a mismatch point at one element instead of one long text.
  std::vector<std::string> lines;
  for (std::string l; std::getline(out, l);) lines.push_back(l);
  const std::vector<std::string> expected = {
      R"j({"line":1,"ok":false,"error":"unknown command bogus"})j",
      R"j({"line":2,"ok":false,"error":"no object named nobody"})j",
      R"j({"line":4,"ok":false,"error":"an object named p exists"})j",
      R"j({"line":5,"ok":false,"error":"no extension class Sprite2D"})j",
      R"j({"line":6,"ok":false,"error":"probe failed on purpose"})j",
      R"j({"line":7,"ok":false,"error":"call error 3 (argument 0, expected 0)"})j",
      R"j({"line":8,"ok":false,"error":"no readable property nothing"})j",
      R"j({"line":9,"ok":false,"error":"method Probe.get_value is not static"})j",
      R"j({"line":11,"ok":false,"error":"Counter does not answer _ready"})j",
      R"j({"line":12,"ok":false,"error":"Counter answers neither _physics_process nor _process"})j",
      R"j({"line":13,"ok":false,"error":"no extension class Nothing"})j",
      R"j({"line":14,"ok":false,"error":"line 6 printed no value; usage: call NAME METHOD ARG..."})j",
      R"j({"line":15,"ok":false,"error":"call error 2 (argument 0, expected 2)"})j",
      R"j({"line":16,"ok":true,"value":7})j",
      R"j({"line":17,"ok":false,"error":"Probe.no_such_method: no such method"})j",
  };
  EXPECT_EQ(lines, expected);
}

TEST_F(StandinRunner, Describe) {
  std::string out = run("describe Probe\n");
  // rfind with position 0 can match nowhere but at the start, so this is a prefix test. Methods
  // after join are not compared, and new ones can be added there without touching it.
  EXPECT_EQ(out.rfind("{\"line\":1,\"ok\":true,\"value\":{\"class\":\"Probe\",\"base\":\"MultiMeshInstance2D\","
                      "\"runtime\":false,\"methods\":[{\"name\":\"get_value\",\"flags\":5,\"args\":[],\"returns\":\"int\"},"
                      "{\"name\":\"set_value\",\"flags\":1,\"args\":[{\"name\":\"value\",\"type\":\"int\"}],"
                      "\"returns\":null},{\"name\":\"echo\",\"flags\":5,\"args\":[{\"name\":\"x\",\"type\":\"Nil\"}],"
                      "\"returns\":\"Nil\"},{\"name\":\"join\",\"flags\":5,\"args\":[{\"name\":\"parts\","
                      "\"type\":\"PackedStringArray\"}],\"returns\":\"String\"},",
                      0),
            0u)
      << out;
  // The closing braces and the newline are part of the text, so properties and constants must end
  // the line. FLAG is listed beside the plain constants although it was registered under Flags.
  EXPECT_NE(out.find("\"properties\":[{\"name\":\"value\",\"type\":\"int\",\"getter\":\"get_value\","
                     "\"setter\":\"set_value\"}],\"constants\":{\"A\":1,\"B\":-2,\"FLAG\":4}}}\n"),
            std::string::npos)
      << out;
}

// ---- the program ----

struct ProgramRun {
  std::string out;
  // Stays -1 when popen fails or the shell does not exit normally.
  int status = -1;
};

// `redirect` says which output is read: standard output by default, standard error with " 2>&1 >/dev/null".
ProgramRun run_program_for(const std::string& args, const std::string& env = "",
                           const std::string& redirect = " 2>/dev/null") {
  ProgramRun r;
  // The parts are joined into one shell command without quoting. That lets env act as an
  // assignment for this command and lets args hold a "<" redirection, but it also means that paths
  // must contain no spaces or shell characters.
  FILE* p = popen((env + " " + std::string(ZUN_STANDIN_BIN) + " " + args + redirect).c_str(), "r");
  if (p == nullptr) return r;
  char buf[4096];
  // The output is read to its end before pclose, because a program blocked on a full pipe would
  // never exit.
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int status = pclose(p);
  // The exit code can be taken from the wait status only after a normal exit.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string run_program(const std::string& args) { return run_program_for(args).out; }

TEST(StandinProgram, HelpSaysHowToUseIt) {
  std::string help = run_program("--help");
  // Looks for the parts in any order, so the help text can be rearranged as long as these remain.
  for (const char* part : {"--descriptor PATH", "new NAME CLASS", "frames NAME N [FRACTION]", "static CLASS METHOD",
                           "userdir PATH", "wait MS", "describe CLASS", "hex:", "v(x,y)", "$N", "\"ok\":false"})
    EXPECT_NE(help.find(part), std::string::npos) << part;
}

TEST(StandinProgram, RunsAScriptFileOrStandardInput) {
  const std::string script = ::testing::TempDir() + "/standin_script.txt";
  // The temporary stream closes at the end of the statement, so the script is flushed to disk
  // before the program starts.
  std::ofstream(script) << "new p Probe\nstatic Probe twice 4\nget p value\n";
  const std::string expected = "{\"line\":2,\"ok\":true,\"value\":8}\n{\"line\":3,\"ok\":true,\"value\":7}\n";
  EXPECT_EQ(run_program("--descriptor " STANDIN_TEST_DESCRIPTOR " " + script), expected);
  // The same script through standard input must give the same bytes, line numbers included.
  EXPECT_EQ(run_program("--descriptor " STANDIN_TEST_DESCRIPTOR " < " + script), expected);
  EXPECT_EQ(run_program("--descriptor /nonexistent.gdextension " + script), "");
}

TEST(StandinProgram, ExitsWithOneWhenALineFailedAndStillRunsToTheEnd) {
  const std::string script = ::testing::TempDir() + "/standin_status.txt";
  std::ofstream(script) << "new p Probe\ncall p fail\nget p value\n";
  const ProgramRun failed = run_program_for("--descriptor " STANDIN_TEST_DESCRIPTOR " " + script);
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.out.find("{\"line\":3,\"ok\":true,\"value\":7}"), std::string::npos) << failed.out;
  std::ofstream(script) << "new p Probe\nget p value\n";
  EXPECT_EQ(run_program_for("--descriptor " STANDIN_TEST_DESCRIPTOR " " + script).status, 0);
  EXPECT_EQ(run_program_for("--no-such-flag").status, 2);
  // One script at most: a second is a usage error, and nothing runs.
  const std::string other = ::testing::TempDir() + "/standin_status_other.txt";
  std::ofstream(other) << "new q Probe\nget q value\n";
  // Both files are valid scripts, so the empty output shows that the program refused the pair
  // before running either.
  const ProgramRun two = run_program_for("--descriptor " STANDIN_TEST_DESCRIPTOR " " + script + " " + other);
  EXPECT_EQ(two.status, 2);
  EXPECT_EQ(two.out, "");
}

TEST(StandinProgram, TheUserDataDirectoryIsAFreshOneOfTheRunsOwnUnlessALineSetsOne) {
  // A directory made empty for this test and passed as TMPDIR: whatever is found in it afterwards
  // was left by the run.
  const std::filesystem::path tmp = std::filesystem::path(::testing::TempDir()) / "standin_userdir_tmp";
  std::filesystem::remove_all(tmp);
  std::filesystem::create_directories(tmp);
  const std::string script = ::testing::TempDir() + "/standin_userdir.txt";
  std::ofstream(script) << "new p Probe\ncall p userdir\n";
  const ProgramRun run = run_program_for("--descriptor " STANDIN_TEST_DESCRIPTOR " " + script, "TMPDIR=" + tmp.string());
  EXPECT_EQ(run.status, 0);
  const std::string prefix = "{\"line\":2,\"ok\":true,\"value\":\"" + (tmp / "zun-standin-").string();
  // Just the prefix is compared, because the run picks the rest of the directory's name.
  EXPECT_EQ(run.out.rfind(prefix, 0), 0u) << run.out;
  EXPECT_TRUE(std::filesystem::is_empty(tmp)) << "the run's directory outlived it";
  std::ofstream(script) << "userdir \"/srv/game data\"\nnew p Probe\ncall p userdir\n";
  EXPECT_EQ(run_program_for("--descriptor " STANDIN_TEST_DESCRIPTOR " " + script, "TMPDIR=" + tmp.string()).out,
            "{\"line\":3,\"ok\":true,\"value\":\"/srv/game data\"}\n");
  std::filesystem::remove_all(tmp);
}

TEST(StandinProgram, AScriptThatCannotBeReadAsAFileIsAUsageErrorWithItsReason) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "standin_script_dir";
  std::filesystem::create_directories(dir);
  const std::filesystem::path locked = dir / "locked.txt";
  std::ofstream(locked) << "new p Probe\nget p value\n";
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  struct Case {
    std::string path;
    const char* why;
  };
  // On Linux a directory can be opened for reading and fails only at the read, so this row needs
  // more than a check that the file opened.
  std::vector<Case> cases = {{dir.string(), "Is a directory"},
                             {(dir / "missing.txt").string(), "No such file or directory"}};
  if (::geteuid() != 0) cases.push_back({locked.string(), "Permission denied"});  // root reads it anyway
  for (const Case& c : cases) {
    // Redirections apply from left to right: standard error first joins the pipe, then standard
    // output goes to /dev/null, so the test reads the error text alone.
    const ProgramRun run =
        run_program_for("--descriptor " STANDIN_TEST_DESCRIPTOR " " + c.path, "", " 2>&1 >/dev/null");
    EXPECT_EQ(run.status, 2) << c.path;
    EXPECT_EQ(run.out, "zun-standin: cannot read " + c.path + ": " + c.why + "\n");
  }
  std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
  std::filesystem::remove_all(dir);
}

// The runner started with its script on a pipe, so it waits for lines until it is stopped.
class RunningProgram {
 public:
  // Starts the program with pipes for its input and output. When a pipe or the fork fails, pid_
  // stays -1 and started() answers false.
  RunningProgram(const std::string& tmpdir) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    // Made before the fork: the child of a threaded program may only call what is safe in a signal handler.
    const std::string tmp_var = "TMPDIR=" + tmpdir;
    // The environment without any TMPDIR of its own, so the child finds one entry and not two. The
    // pointers are borrowed from environ and tmp_var, which both last until the child has called
    // execve.
    std::vector<const char*> env;
    for (char** e = environ; *e != nullptr; ++e)
      if (std::strncmp(*e, "TMPDIR=", 7) != 0) env.push_back(*e);
    env.push_back(tmp_var.c_str());
    env.push_back(nullptr);
    const char* const argv[] = {ZUN_STANDIN_BIN, "--descriptor", STANDIN_TEST_DESCRIPTOR, nullptr};
    pid_ = ::fork();
    // The child copies its ends onto 0 and 1 and then closes the four originals. If it kept in[1],
    // it would hold its own input open and never see the end of it.
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[0]), ::close(in[1]), ::close(out[0]), ::close(out[1]);
      // An ignored signal stays ignored across execve, so both are reset in case the test itself
      // was started that way.
      std::signal(SIGINT, SIG_DFL);
      std::signal(SIGTERM, SIG_DFL);
      ::execve(argv[0], const_cast<char* const*>(argv), const_cast<char* const*>(env.data()));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // The parent keeps just its own ends. With out[1] still open here, read() would never report
    // the end of the child's output.
    to_ = in[1];
    from_ = out[0];
  }
  // Kills and reaps a child that is still running, so a failed assertion leaves no process behind.
  // Once ended() has reaped it, the pid may belong to another process and must not be signalled.
  ~RunningProgram() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (to_ >= 0) ::close(to_);
    if (from_ >= 0) ::close(from_);
  }
  bool started() const { return pid_ > 0; }
  // A short write counts as a failure. The ASSERT leaves this method, not the test that called it.
  void send(const std::string& lines) { ASSERT_EQ(::write(to_, lines.data(), lines.size()), ssize_t(lines.size())); }
  // The next line the program prints, or nothing when none comes within the deadline.
  std::optional<std::string> line(std::chrono::milliseconds within) {
    // The deadline is fixed once, so output that arrives in small pieces cannot stretch the wait.
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (true) {
      // One read may bring several lines, so the buffer is served first and the rest waits in out_
      // for the next call.
      if (size_t nl = out_.find('\n'); nl != std::string::npos) {
        std::string l = out_.substr(0, nl);
        out_.erase(0, nl + 1);
        return l;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{from_, POLLIN, 0};
      // A negative timeout would make poll wait without limit, so the time left is checked before
      // it. A timeout and a poll error both give no line.
      if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0) return std::nullopt;
      char buf[4096];
      const ssize_t n = ::read(from_, buf, sizeof buf);
      // Zero is the end of the output; an unfinished last line stays in out_ and is not returned.
      if (n <= 0) return std::nullopt;
      out_.append(buf, size_t(n));
    }
  }
  // The wait status once the program has ended, or nothing when it still runs at the deadline.
  std::optional<int> ended(std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (!status_) {
      int status = 0;
      // WNOHANG gives 0 while the child runs. A child can be reaped once, so its status is kept in
      // status_ and later calls answer from there. As waitpid comes before the deadline check,
      // even a zero wait looks once.
      if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
      else if (std::chrono::steady_clock::now() > deadline) break;
      else std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status_;
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  // Bytes read from the program but not yet returned by line().
  std::string out_;
  std::optional<int> status_;
};

TEST(StandinProgram, AStopSignalRemovesTheRunsDirectoryAndEndsTheRunAsTheSignalDoes) {
  for (int sig : {SIGTERM, SIGINT}) {
    const std::filesystem::path tmp =
        std::filesystem::path(::testing::TempDir()) / ("standin_stop_" + std::to_string(sig));
    std::filesystem::remove_all(tmp);
    std::filesystem::create_directories(tmp);
    RunningProgram run(tmp.string());
    ASSERT_TRUE(run.started());
    // The input pipe stays open after these lines, so the program waits for more and the signal
    // finds it running.
    run.send("new p Probe\ncall p userdir\n");
    // Once the runner answers, its directory exists and its engine runs.
    const std::optional<std::string> answer = run.line(std::chrono::seconds(20));
    ASSERT_TRUE(answer) << "no answer from the runner";
    const std::string prefix = "{\"line\":2,\"ok\":true,\"value\":\"" + (tmp / "zun-standin-").string();
    ASSERT_EQ(answer->rfind(prefix, 0), 0u) << *answer;
    ASSERT_FALSE(std::filesystem::is_empty(tmp));
    ASSERT_EQ(::kill(run.pid(), sig), 0);
    const std::optional<int> status = run.ended(std::chrono::seconds(20));
    ASSERT_TRUE(status) << "still running after signal " << sig;
    // The raw wait status must say that the signal itself ended the process; a normal exit with a
    // code such as 128 plus the signal does not pass.
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == sig) << "signal " << sig << ", status " << *status;
    EXPECT_TRUE(std::filesystem::is_empty(tmp)) << "the run's directory outlived signal " << sig;
    std::filesystem::remove_all(tmp);
  }
}

// ---- the extension itself, loaded as the engine loads it ----

TEST(StandinZunClient, LoadsThroughItsDescriptorAndUnloadsClean) {
  Engine engine;
  ASSERT_TRUE(engine.load(ZUN_CLIENT_DESCRIPTOR)) << engine.load_error();
  EXPECT_EQ(engine.initialization().minimum_initialization_level, LEVEL_SCENE);
  // Levels are raised one at a time to see when classes appear: LanScan at the core level, Horde
  // not before the scene level.
  engine.initialize(LEVEL_CORE);
  EXPECT_TRUE(engine.class_exists("LanScan"));
  EXPECT_FALSE(engine.class_exists("Horde"));
  engine.initialize(LEVEL_SERVERS);
  engine.initialize(LEVEL_SCENE);
  EXPECT_TRUE(engine.class_exists("Horde"));
  ObjectPtr h = engine.create("Horde");
  ObjectPtr s = engine.create("LanScan");
  EXPECT_EQ(engine.get(h, "mob_count").value, Value::integer(3000));
  engine.destroy(h);
  engine.release(s);
  // A script reads a typed Array result as such, from the registration and from the value.
  std::ostringstream out;
  {
    // Scoped so that the Runner is gone before the engine is unloaded below.
    Runner runner(engine, out);
    std::istringstream in("describe Horde\nnew h Horde\ncall h floor_runs\ncall h floor_layout\n");
    runner.run(in);
  }
  // floor_runs is empty here yet prints its element type, which a bare [] would not show.
  for (const char* part : {R"({"name":"floor_runs","flags":5,"args":[],"returns":"Array[Rect2]"})",
                           R"({"name":"pillar_rects","flags":5,"args":[],"returns":"Array[Rect2]"})",
                           R"({"name":"floor_info","flags":5,"args":[],"returns":"Dictionary"})",
                           R"({"line":3,"ok":true,"value":{"Array[Rect2]":[]}})",
                           R"({"line":4,"ok":true,"value":{}})"})
    EXPECT_NE(out.str().find(part), std::string::npos) << part << "\n" << out.str();
  engine.unload();
  EXPECT_TRUE(engine.errors().empty());
  // The script never frees its h, so a count of 0 also shows that the leftover object was
  // destroyed.
  EXPECT_EQ(engine.live_objects(), 0u);
  // Zero and not a baseline, because after the unload the library may not hold even its own names.
  EXPECT_EQ(live_value_objects(), 0);
}

}  // namespace
}  // namespace standin
