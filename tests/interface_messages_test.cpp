// The engine's messages in each dialect: as they are at the console and in
// xboard, a line of "info string" each once the UCI dialect is on; and the
// words they give system errors.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>

#include "interface/messages.h"
#include "interface/options.h"
#include "platform/system_errors.h"
#include "test_util.h"

namespace {

struct MessageCase {
  const char* name;
  const char* text;
  const char* console;  // also the xboard dialect's
  const char* uci;
};

// The texts pass through a "%s" so that they are printed as given.
const MessageCase kMessageCases[] = {
    {"OneLine", "Error opening \"x.vop\"!\n", "Error opening \"x.vop\"!\n", "info string Error opening \"x.vop\"!\n"},
    {"TwoLines", "first\nsecond\n", "first\nsecond\n", "info string first\ninfo string second\n"},
    {"LeadingBlankLine", "\nCan't recognize: Zz...\n", "\nCan't recognize: Zz...\n",
     "info string Can't recognize: Zz...\n"},
    {"BlankLinesBetween", "a\n\n\nb\n", "a\n\n\nb\n", "info string a\ninfo string b\n"},
    {"NoLineEnd", "last words", "last words", "info string last words\n"},
    {"OnlyALineEnd", "\n", "\n", ""},
    {"Empty", "", "", ""},
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class Messages : public testing::TestWithParam<MessageCase> {};

std::string Printed(int dialect_uci, const char* text) {
  const int32_t saved = uci_mode;
  uci_mode = dialect_uci;
  testing::internal::CaptureStdout();
  PrintMessage("%s", text);
  const std::string out = testing::internal::GetCapturedStdout();
  uci_mode = saved;
  return out;
}

TEST_P(Messages, PrintedForTheDialect) {
  const MessageCase& c = GetParam();
  EXPECT_EQ(Printed(0, c.text), c.console);
  EXPECT_EQ(Printed(1, c.text), c.uci);
}

INSTANTIATE_TEST_SUITE_P(Cases, Messages, testing::ValuesIn(kMessageCases),
                         [](const testing::TestParamInfo<MessageCase>& info) { return info.param.name; });

// Formatting is printf's, whatever the length: a book path may fill a whole
// command line.
TEST(Messages, LongTextsAreWhole) {
  const std::string path(20000, 'p');
  const int32_t saved = uci_mode;
  uci_mode = 1;
  testing::internal::CaptureStdout();
  PrintMessage("Error opening \"%s\"! (%d)\n", path.c_str(), 42);
  const std::string out = testing::internal::GetCapturedStdout();
  uci_mode = saved;
  EXPECT_EQ(out, "info string Error opening \"" + path + "\"! (42)\n");
}

// Every error number the system may give is worded in the engine's own
// terms: never a text for which xboard drops the engine, as the system's
// own texts for ENOENT and EACCES are.
TEST(Messages, SystemErrorsHaveTheEnginesOwnWords) {
  ASSERT_NE(XboardStartFailureWord(std::strerror(ENOENT)), "") << "the hazard this guards against";
  ASSERT_NE(XboardStartFailureWord(std::strerror(EACCES)), "");
  constexpr int kLastErrorNumber = 4096;
  for (int error = -1; error <= kLastErrorNumber; error++) {
    const std::string text = SystemErrorText(error);
    EXPECT_FALSE(text.empty()) << error;
    EXPECT_EQ(XboardStartFailureWord(text), "") << error << ": " << text;
  }
  const std::pair<int, const char*> kWorded[] = {{EACCES, "no permission"},
                                                 {ELOOP, "a symbolic link loop"},
                                                 {ENOSPC, "the disk is full"},
                                                 {kLastErrorNumber, "system error 4096"}};
  for (const auto& [error, text] : kWorded) EXPECT_EQ(SystemErrorText(error), text) << error;
}

}  // namespace
