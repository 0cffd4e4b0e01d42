/*
 * Checks how one log line becomes a VavudSample and how its numbers are read and printed. Most
 * tests walk a table of inputs with their expected fields, and SCOPED_TRACE names the entry that
 * failed. GPS sentences and CSV rows go through the same ParseSampleLine, told apart by LogKind.
 * The deferred parse is held against the full one, since it postpones the position until
 * ResolvePosition and must not let anything from an earlier line through. The last two tests pin
 * the number and text rules that the parsed fields depend on.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "analyser/analysis/TextRules.h"
#include "analyser/analysis/VavudSample.h"

using analysis::LogKind;
using analysis::ParseSampleLine;
using analysis::VavudSample;

// Empty fields are skipped, so positions count only filled tokens. The overspeed code is the
// second token after the date, read from its first character: "2*1C" gives 2, while a lone token
// after the date gives 0. The two-digit year gets 20 in front, so 230394 becomes 20940323.
// Latitude 3735.1234 is 37 degrees and 35.1234 minutes: 37 + 35.1234 / 60 = 37.5854.
TEST(ParseLogLine, GpsSentences) {
  // The defaults let a rejected line be listed with its name, text and false alone; its fields are
  // never compared.
  struct Case {
    const char* name;
    std::string line;
    bool ok;
    const char *date = "", *time = "", *lat = "", *lon = "", *speed = "", *course = "";
    // 0 stands for no code, which is also what a value outside the accepted ones, such as 4, turns
    // into.
    int code = 0;
  };
  const Case cases[] = {
      {"standard sentence",
       "$GPRMC,123519.000,A,3735.1234,N,12701.5000,W,022.4,084.4,230394,003.1,W*6A", true,
       "20940323", "123519.000", "37.5854", "-127.0250", "022.4", "084.4", 0},
      {"twelfth token starting with 2 gives code 2",
       "$GPRMC,123519,A,3735.1234,S,12701.5000,E,10.9,84.4,050314,0.0,2*1C", true, "20140305",
       "123519", "-37.5854", "127.0250", "10.9", "84.4", 2},
      {"code 3", "$GPRMC,000000,A,0000.0000,N,00000.0000,E,0,1,010100,x,3", true, "20000101",
       "000000", "0.0000", "0.0000", "0", "1", 3},
      {"code 4 is not a code", "$GPRMC,000000,A,0000.0000,N,00000.0000,E,0,1,010100,x,4", true,
       "20000101", "000000", "0.0000", "0.0000", "0", "1", 0},
      {"ends right after the date", "$GPRMC,081002.000,A,3735.1234,N,12701.5000,E,5.0,90.0,050314",
       true, "20140305", "081002.000", "37.5854", "127.0250", "5.0", "90.0", 0},
      {"empty course field passes over to the date",
       "$GPRMC,081002.000,A,3735.1234,N,12701.5000,E,5.0,,050314,1,2", true, "20140305",
       "081002.000", "37.5854", "127.0250", "5.0", "", 2},
      {"only one further token gives code 0",
       "$GPRMC,081002.000,A,3735.1234,N,12701.5000,E,5.0,1.0,050314,2", true, "20140305",
       "081002.000", "37.5854", "127.0250", "5.0", "1.0", 0},
      {"long time token is cut to 14",
       "$GPRMC,081002.00000000000000,A,3735.1234,N,12701.5000,E,5,1,050314", true, "20140305",
       "081002.0000000", "37.5854", "127.0250", "5", "1", 0},
      {"status V is ignored", "$GPRMC,123519,V,3735.1234,N,12701.5000,E,022.4,084.4,230394", false},
      {"other sentences are ignored",
       "$GPGGA,123519,3735.1234,N,12701.5000,E,1,08,0.9,545.4,M,46.9,M,,*47", false},
      {"sentence cut before the date", "$GPRMC,123519,A,3735.1234,N,12701.5000,E,022.4", false},
      {"short date token", "$GPRMC,123519,A,3735.1234,N,12701.5000,E,022.4,1,2303", false},
      {"short time token", "$GPRMC,1235,A,3735.1234,N,12701.5000,E,022.4,1,230394", false},
      {"empty line", "", false},
      {"only commas", ",,,,,,,,,,,,,", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VavudSample s;
    ASSERT_EQ(ParseSampleLine(LogKind::Gps, c.line, s), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(s.date, c.date);
    EXPECT_EQ(s.time, c.time);
    EXPECT_EQ(s.latitude, c.lat);
    EXPECT_EQ(s.longitude, c.lon);
    EXPECT_EQ(s.speed, c.speed);
    EXPECT_EQ(s.course, c.course);
    EXPECT_EQ(s.overspeedCode, c.code);
  }
}

// A full row has fifteen filled columns and its code is the last. A row that begins with a comma
// has no id, so everything moves up by one and fourteen are enough; with an id, fourteen are too
// few. The time gets ".00" added: 08:10:02 becomes 081002.00.
TEST(ParseLogLine, CsvRows) {
  struct Case {
    const char* name;
    std::string line;
    bool ok;
    const char *date = "", *time = "", *lat = "", *lon = "", *speed = "";
    int code = 0;
  };
  const Case cases[] = {
      {"row with vehicle id",
       "12GA3456,1,2014-03-05 08:10:02,N3735.1234,E12701.5000,52,a,b,c,d,e,f,g,h,2", true,
       "20140305", "081002.00", "37.5854", "127.0250", "52", 2},
      {"row beginning with a comma has its flag first",
       ",1,2014-03-05 08:10:02,S3735.1234,W12701.5000,52,a,b,c,d,e,f,g,h,3", true, "20140305",
       "081002.00", "-37.5854", "-127.0250", "52", 3},
      {"empty columns are skipped, not counted",
       "ID,,1,,2014-03-05 08:10:02,N3735.1234,,E12701.5000,52,a,b,c,d,e,f,g,h,1", true, "20140305",
       "081002.00", "37.5854", "127.0250", "52", 1},
      {"fifteenth column not a code",
       "ID,1,2014-03-05 08:10:02,N3735.1234,E12701.5000,52,a,b,c,d,e,f,g,h,x", true, "20140305",
       "081002.00", "37.5854", "127.0250", "52", 0},
      {"header row", "Car ID,1,2014-03-05 08:10:02,N3735.1234,E12701.5000,52,a,b,c,d,e,f,g,h,1",
       false},
      {"invalid flag", "ID,0,2014-03-05 08:10:02,N3735.1234,E12701.5000,52,a,b,c,d,e,f,g,h,1",
       false},
      {"only 14 columns", "ID,1,2014-03-05 08:10:02,N3735.1234,E12701.5000,52,a,b,c,d,e,f,g,h",
       false},
      {"short timestamp", "ID,1,2014-03-05 08:10,N3735.1234,E12701.5000,52,a,b,c,d,e,f,g,h,1",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VavudSample s;
    ASSERT_EQ(ParseSampleLine(LogKind::Csv, c.line, s), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(s.date, c.date);
    EXPECT_EQ(s.time, c.time);
    EXPECT_EQ(s.latitude, c.lat);
    EXPECT_EQ(s.longitude, c.lon);
    EXPECT_EQ(s.speed, c.speed);
    EXPECT_EQ(s.overspeedCode, c.code);
  }
}

// The run's parse leaves the position for later and reads the speed once; over
// a sample that holds an earlier line, it must end up as the full parse.
TEST(ParseLogLine, DeferredParseOverAnEarlierLineEndsAsTheFullParse) {
  // No expected values are listed: the full parse of the same line into a fresh sample is the
  // reference, for acceptance as well as for the fields. The lines include an empty course,
  // missing hemispheres, an exponent in the speed and overlong digits.
  const struct {
    LogKind kind;
    const char* line;
  } lines[] = {
      {LogKind::Gps, "$GPRMC,123519.000,A,3735.1234,N,12701.5000,W,022.4,084.4,230394,003.1,W*6A"},
      {LogKind::Gps, "$GPRMC,081002.000,A,3735.12345678,S,12701.5,E,5.0,,050314,1,2"},
      {LogKind::Gps, "$GPRMC,081002.000,A,0000.0000,,00000.0000,,1e3,1,050314"},
      {LogKind::Gps, "$GPRMC,123519,V,3735.1234,N,12701.5000,E,022.4,084.4,230394"},
      {LogKind::Csv, "12GA3456,1,2014-03-05 08:10:02,N3735.1234,E12701.5000,52,a,b,c,d,e,f,g,h,2"},
      {LogKind::Csv,
       ",1,2014-03-05 08:10:02,S3735.1234,W12701.500000000000001,7.5,a,b,c,d,e,f,g,h,3"},
      {LogKind::Csv, "ID,0,2014-03-05 08:10:02,N3735.1234,E12701.5000,52,a,b,c,d,e,f,g,h,1"},
  };
  // Its position, date and speed differ from those of the lines above, so a value left over from
  // it cannot pass for a new one.
  const char* earlier = "$GPRMC,000000,A,4000.0000,N,00100.0000,W,99.9,1,010100";
  for (const auto& c : lines) {
    SCOPED_TRACE(c.line);
    VavudSample full;
    const bool ok = ParseSampleLine(c.kind, c.line, full);
    VavudSample s;
    // The sample must hold both a resolved position and an already read speed before the next
    // parse; otherwise a stale copy of either would go unnoticed.
    ASSERT_TRUE(analysis::ParseSampleLineDeferred(LogKind::Gps, earlier, s));
    analysis::ResolvePosition(s);
    ASSERT_EQ(analysis::SpeedNumber(s), 99.9);  // read and kept
    const VavudSample before = s;
    // CSV lines are also parsed over this GPS-filled sample, so a change of kind must not leave
    // old fields behind either.
    ASSERT_EQ(analysis::ParseSampleLineDeferred(c.kind, c.line, s), ok);
    if (!ok) {
      EXPECT_EQ(s, before);  // a rejected line leaves the sample as it was
      continue;
    }
    // The position fields are not final until ResolvePosition has run, which is why they are
    // compared only after it. The speed does not wait for that and is checked first.
    EXPECT_TRUE(s.positionPending);
    EXPECT_EQ(analysis::SpeedNumber(s), analysis::ParseNumber(full.speed));  // not the old speed
    analysis::ResolvePosition(s);
    EXPECT_FALSE(s.positionPending);
    // Pointers in one braced list must share a type, so the overspeed code, a number, is compared
    // on its own below. The course matters here: a line with an empty one must clear the earlier
    // "1".
    for (auto field : {&VavudSample::date, &VavudSample::time, &VavudSample::latitude,
                       &VavudSample::latHemisphere, &VavudSample::longitude,
                       &VavudSample::lonHemisphere, &VavudSample::speed, &VavudSample::course})
      EXPECT_EQ(s.*field, full.*field);
    EXPECT_EQ(s.overspeedCode, full.overspeedCode);
  }
}

// GPS speeds are in knots and are multiplied by 1.852; CSV speeds are taken as km/h. Both are cut,
// not rounded, so 10.9 in a CSV row gives 10. Text that is no number counts as 0.
TEST(ParseLogLine, SpeedInKmh) {
  VavudSample s;
  s.speed = "10.9";
  EXPECT_EQ(analysis::WholeKmh(LogKind::Gps, s), 20);  // 20.1868
  EXPECT_EQ(analysis::WholeKmh(LogKind::Csv, s), 10);
  s.speed = "junk";
  EXPECT_EQ(analysis::WholeKmh(LogKind::Csv, s), 0);
  s.speed = "1e300";
  EXPECT_GT(analysis::WholeKmh(LogKind::Gps, s), 0);  // saturates, no overflow
}

TEST(ParseLogLine, MegabyteLinesAndBinaryDoNotCrash) {
  VavudSample s;
  // The speed field is a megabyte of nines. The line is still accepted, and the field is cut to 14
  // characters like the long time token in the GPS table.
  std::string big = "$GPRMC,123519,A,3735.1234,N,12701.5000,E,";
  big += std::string(1 << 20, '9');
  big += ",1,230394";
  ASSERT_TRUE(ParseSampleLine(LogKind::Gps, big, s));
  EXPECT_EQ(s.speed.size(), 14u);
  std::string binary(1 << 20, '\0');
  // 131 is odd, so each run of 256 bytes holds every byte value once, including zero bytes, commas
  // and line breaks.
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = char(i * 131 % 256);
  EXPECT_FALSE(ParseSampleLine(LogKind::Gps, binary, s));
  EXPECT_FALSE(ParseSampleLine(LogKind::Csv, std::string(1 << 20, ','), s));
}

// ParseDecimalInt stops at the first character that does not fit and does not skip a leading
// space, so " 7" gives 0. ParseNumber does skip blanks, as the table in the next test shows.
// SecondsOfDay ignores the fraction: 23 * 3600 + 59 * 60 + 59 = 86399.
TEST(TextRules, NumbersAndFixedTexts) {
  EXPECT_EQ(analysis::ParseDecimalInt("-12x"), -12);
  EXPECT_EQ(analysis::ParseDecimalInt("+7"), 7);
  EXPECT_EQ(analysis::ParseDecimalInt(" 7"), 0);
  EXPECT_DOUBLE_EQ(analysis::ParseNumber("1.23km"), 1.23);
  EXPECT_DOUBLE_EQ(analysis::ParseNumber(""), 0.0);
  EXPECT_EQ(analysis::FormatFixed(1.2345, 2), "1.23");
  EXPECT_EQ(analysis::FormatFixed(-127.025, 4), "-127.0250");
  EXPECT_EQ(analysis::SecondsOfDay("235959.000"), 86399);
}

// The direct readings and texts agree with the general ones on the forms
// where they part ways: the value of the text, rounding halfway values to
// even, signs and zeros, and the texts that only the general path takes.
TEST(TextRules, DirectAndGeneralReadingsAgree) {
  // One plus sign is passed over before the number is read, so "+-5" is -5 while "--5" is 0. The
  // last two texts have more digits than a double can hold and must still give the nearest one.
  struct Number {
    const char* text;
    double value;
  } numbers[] = {{" \t+16.469", 16.469},
                 {"3735.1234", 3735.1234},
                 {"5.", 5.0},
                 {".5", 0.5},
                 {"-0.25x", -0.25},
                 {"1e3", 1000.0},
                 {"--5", 0.0},
                 {"+-5", -5.0},
                 {"12345678901234567890", 1.2345678901234567e19},
                 {"0.1000000000000000000000000001", 0.1}};
  for (const Number& n : numbers) {
    SCOPED_TRACE(n.text);
    // Compared exactly, not nearly: a difference in the last bit between the two readings is a
    // failure.
    EXPECT_EQ(analysis::ParseNumber(n.text), n.value);
    EXPECT_EQ(analysis::ParseNumberDirect(n.text), n.value);
  }
  // -0.0 equals 0.0 in a comparison, so the sign has to be looked at directly.
  EXPECT_TRUE(std::signbit(analysis::ParseNumber("-0")));
  // 0.03125 and 0.09375 are exact in binary and lie halfway at four digits, so they go to the even
  // neighbour: 0.0312 and 0.0938. A negative value that rounds to zero keeps its minus sign, and
  // 999999999.99999 carries into a tenth digit before the point.
  struct Text {
    double value;
    int digits;
    const char* text;
  } texts[] = {{0.03125, 4, "0.0312"},
               {0.09375, 4, "0.0938"},
               {2.5, 0, "2"},
               {3.5, 0, "4"},
               {0.125, 2, "0.12"},
               {-0.0, 4, "-0.0000"},
               {-1e-9, 4, "-0.0000"},
               {37.58539, 4, "37.5854"},
               {999999999.99999, 4, "1000000000.0000"},
               {1e9, 2, "1000000000.00"},
               {5e-324, 9, "0.000000000"}};
  for (const Text& t : texts) {
    SCOPED_TRACE(t.text);
    EXPECT_EQ(analysis::FormatFixed(t.value, t.digits), t.text);
  }
  // Positions: the exact integer path and the double path give one text.
  EXPECT_EQ(analysis::DegreesMinutesToText("3735.1234", 'N'), "37.5854");
  EXPECT_EQ(analysis::DegreesMinutesToText("12701.5000", 'W'), "-127.0250");
  // The sign in the text and the hemisphere both count, so a negative value in the south comes out
  // positive.
  EXPECT_EQ(analysis::DegreesMinutesToText("-3735.1234", 'S'), "37.5854");
  // 0.0003 minutes is 0.000005 degrees, which rounds to zero, yet the southern sign stays. A
  // negative zero in the north, by contrast, is printed without one.
  EXPECT_EQ(analysis::DegreesMinutesToText("0000.0003", 'S'), "-0.0000");
  EXPECT_EQ(analysis::DegreesMinutesToText("-0", 'N'), "0.0000");
  EXPECT_EQ(analysis::DegreesMinutesToText("0003.0000", 'N'), "0.0500");
}
