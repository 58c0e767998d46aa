/*
 * Checks that the count stops at the first other character: ";x;;" gives 1 and " ;" gives 0.
 */
#include <gtest/gtest.h>

#include "receiver_dlg.h"

TEST(CountLeadingSemicolons, CountsOnlyTheOpeningRun) {
  const struct {
    const char* text;
    int expected;
  } cases[] = {
      {";;;x", 3}, {";x;;", 1}, {"x;", 0}, {"", 0}, {";;;;", 4}, {" ;", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CReceiverDlg::CountLeadingSemicolons(c.text), c.expected) << '"' << c.text << '"';
  }
}
