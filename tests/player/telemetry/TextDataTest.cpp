// Telemetry records: the line layouts, the conversions and the look-ups by
// time, on the cases the player depends on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>

#include "player/telemetry/TextData.h"

namespace telemetry {

namespace {

// Reads a line the way the loader hands it over: from a zero-filled buffer.
int Add(CTextData& data, const std::string& line, uint32_t time, bool taken = false) {
  char buffer[kTextLineBufferSize] = {};
  std::memcpy(buffer, line.data(), std::min(line.size(), sizeof buffer - 1));
  return data.AddLine(buffer, time, taken);
}

CGPSData Fix(const std::string& line, uint32_t time = 0, bool* result = nullptr) {
  CGPSData f;
  bool ok = f.ParseRMC(line.c_str(), time);
  if (result) *result = ok;
  return f;
}

TEST(GSensorLine, ReadsFixedPositionsInSixtyFourthsOfG) {
  struct Case {
    const char* line;
    int32_t x, y, z;
  } cases[] = {
      {"Mxx+0.50xx-1.00xx+0.25", 32, -64, 16},
      {"M;:+0.50?!-1.00()+0.25", 32, -64, 16},     // the gaps may hold anything
      {"M  -0.99  +0.99  +2.00", -63, 63, 128},    // truncation toward zero
      {"M  +1.5", 96, 0, 0},                       // short line: missing values are 0
      {"M  abcde  1e1zz  .5", 0, 640, 32},         // leading-prefix conversion
      {"M  +0.5012", 32, 0, 0},                    // at most five characters per value
      {"M  9e99", 2147483647, 0, 0},               // out of range saturates
      {"M  0e99   -9e99", 0, -2147483647 - 1, 0},  // zero stays zero however large the exponent
  };
  for (const Case& c : cases) {
    CTextData data;
    EXPECT_EQ(Add(data, c.line, 1234), 0) << c.line;
    ASSERT_EQ(data.GSensorCount(), 1u) << c.line;
    const CGSensorData& s = data.GSensorSamples()[0];
    EXPECT_EQ(s.x, c.x) << c.line;
    EXPECT_EQ(s.y, c.y) << c.line;
    EXPECT_EQ(s.z, c.z) << c.line;
    EXPECT_EQ(s.time, 1234u);
  }
}

TEST(GpsLine, FullRmcSentence) {
  bool ok = false;
  CGPSData f = Fix("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A", 777, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(f.time, 777u);
  EXPECT_EQ(f.hour, 21);
  EXPECT_EQ(f.minute, 35);
  EXPECT_EQ(f.second, 19);
  EXPECT_EQ(f.valid, 1);
  EXPECT_DOUBLE_EQ(f.latitude, 4807.038);
  EXPECT_DOUBLE_EQ(f.longitude, 1131.0);
  EXPECT_EQ(f.speed, static_cast<double>(static_cast<float>(22.4 * 1.852)));
  EXPECT_NEAR(f.speed, 41.4848, 5e-5);
  EXPECT_EQ(f.course, static_cast<double>(84.4f));
  EXPECT_EQ(f.day, 23);
  EXPECT_EQ(f.month, 3);
  EXPECT_EQ(f.year, 94);
  EXPECT_NEAR(f.GetLatitude(), 48.1173, 1e-9);
  EXPECT_NEAR(f.GetLongitude(), 11.516667, 1e-6);
  EXPECT_EQ(f.GetSpeed(), f.speed);
}

TEST(GpsLine, HourIsUtcPlusNineWithoutDayChange) {
  EXPECT_EQ(Fix("GPRMC,200000.000,A,0,N,0,E,0,0,010114").hour, 29);
  EXPECT_EQ(Fix("GPRMC,235959,A,0,N,0,E,0,0,010114").hour, 32);
  CGPSData f = Fix("GPRMC,235959.999,A,0,N,0,E,0,0,010114");
  EXPECT_EQ(f.second, 59);  // fractional seconds dropped
}

TEST(GpsLine, EmptySentence) {
  bool ok = false;
  CGPSData f = Fix("GPRMC,,V,,,,,,,,", 0, &ok);
  EXPECT_TRUE(ok);  // eleven fields, empty ones count
  EXPECT_EQ(f.valid, 0);
  EXPECT_EQ(f.hour, 9);
  EXPECT_EQ(f.latitude, 0.0);
  EXPECT_TRUE(std::signbit(f.latitude));  // an empty hemisphere negates
  EXPECT_TRUE(std::signbit(f.longitude));
  EXPECT_EQ(f.speed, 0.0);
}

TEST(GpsLine, SouthAndWestAreNegative) {
  CTextData data;
  Add(data, "GPRMC,010203,A,3351.5000,S,15112.6000,W,10.0,90.0,050514", 2000);
  ASSERT_EQ(data.GpsCount(), 1u);
  const CGPSData& f = data.GpsFixes()[0];
  EXPECT_DOUBLE_EQ(f.latitude, -3351.5);
  EXPECT_DOUBLE_EQ(f.longitude, -15112.6);
  auto pos = data.PositionAt(0);
  ASSERT_TRUE(pos.has_value());
  EXPECT_NEAR(pos->latitude, -33.858333333, 1e-8);
  EXPECT_NEAR(pos->longitude, -151.21, 1e-8);
}

TEST(GpsLine, FieldSplitting) {
  // Leading commas are skipped; the checksum stays inside the date field's
  // neighbour and is not checked.
  bool ok = false;
  CGPSData f = Fix(",,,GPRMC,101010,A,1,N,2,E,3,4,020304*FF", 0, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(f.hour, 19);
  EXPECT_EQ(f.day, 2);
  EXPECT_EQ(f.year, 4);
  // A short sentence stops where its fields run out; the rest stays zero.
  f = Fix("GPRMC,101010,A,4807.038,N", 0, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(f.hour, 19);
  EXPECT_EQ(f.valid, 1);
  EXPECT_DOUBLE_EQ(f.latitude, 4807.038);
  EXPECT_EQ(f.longitude, 0.0);
  EXPECT_EQ(f.day, 0);
  // Malformed numbers read their readable prefix.
  f = Fix("GPRMC,1x3456,A,48x7,N,abc,E,1.0.0,,9912", 0, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(f.hour, 10);
  EXPECT_EQ(f.minute, 34);
  EXPECT_DOUBLE_EQ(f.latitude, 48.0);
  EXPECT_EQ(f.longitude, 0.0);
  EXPECT_EQ(f.speed, static_cast<double>(static_cast<float>(1.852)));
  EXPECT_EQ(f.course, 0.0);
  EXPECT_EQ(f.day, 99);
  EXPECT_EQ(f.month, 12);
  EXPECT_EQ(f.year, 0);
}

TEST(GpsLine, OneNumberRuleForPairsAndDecimals) {
  // Every integer pair and every decimal of a line: leading white space
  // skipped, an optional sign, digits; the first other character ends the
  // number and no digits give 0.
  struct Case {
    const char* time;  // hhmmss
    const char* date;  // ddmmyy
    int hour, minute, second, day, month, year;
  } cases[] = {
      {"123519", "230394", 21, 35, 19, 23, 3, 94},
      {" 1 2 3", " 2 3 9", 10, 2, 3, 2, 3, 9},       // blank-padded pairs
      {"\t1\v2\f3", "\r4\n5 6", 10, 2, 3, 4, 5, 6},  // every kind of white space
      {"+1-2+3", "-1+2-3", 10, -2, 3, -1, 2, -3},    // signed pairs
      {"", "", 9, 0, 0, 0, 0, 0},                    // empty fields
      {"  ----", "    ++", 9, 0, 0, 0, 0, 0},        // blanks or a sign alone: no digits
      {"1", "3", 10, 0, 0, 3, 0, 0},                 // a field shorter than its pairs
      {"- 1x2", "1-2 -", 9, 1, 2, 1, 2, 0},          // no blank after a sign; x ends a pair
  };
  for (const Case& c : cases) {
    bool ok = false;
    CGPSData f = Fix(std::string("GPRMC,") + c.time + ",A,0,N,0,E,0,0," + c.date, 0, &ok);
    SCOPED_TRACE(std::string(c.time) + " / " + c.date);
    EXPECT_TRUE(ok);
    EXPECT_EQ(f.hour, c.hour);
    EXPECT_EQ(f.minute, c.minute);
    EXPECT_EQ(f.second, c.second);
    EXPECT_EQ(f.day, c.day);
    EXPECT_EQ(f.month, c.month);
    EXPECT_EQ(f.year, c.year);
  }
  // The decimals follow the same rule: white space of any kind before the
  // sign, none between the sign and the digits.
  struct Decimal {
    const char* text;
    double value;
  } decimals[] = {{" \t\v\f\r4807.5", 4807.5},
                  {"+12.5", 12.5},
                  {"-12.5", -12.5},
                  {"- 12.5", 0.0},
                  {"", 0.0},
                  {" \t", 0.0},
                  {"12.5x3", 12.5}};
  for (const Decimal& d : decimals) {
    CGPSData f = Fix(std::string("GPRMC,0,A,") + d.text + ",N," + d.text + ",E," + d.text + "," +
                     d.text + ",010100");
    SCOPED_TRACE(d.text);
    EXPECT_EQ(f.latitude, d.value);
    EXPECT_EQ(f.longitude, d.value);
    EXPECT_EQ(f.speed, static_cast<double>(static_cast<float>(d.value * 1.852)));
    EXPECT_EQ(f.course, static_cast<double>(static_cast<float>(d.value)));
  }
  // A G-sensor value is one of those decimals too.
  CTextData data;
  Add(data, "Mxx\v+0.5xx\f-1.0xx\r 0.5", 0);
  ASSERT_EQ(data.GSensorCount(), 1u);
  EXPECT_EQ(data.GSensorSamples()[0].x, 32);
  EXPECT_EQ(data.GSensorSamples()[0].y, -64);
  EXPECT_EQ(data.GSensorSamples()[0].z, 32);
}

TEST(GpsLine, ExtremeNumbersStayNumbers) {
  // Hundreds of digits and huge exponents: no NaN reaches the displays.
  std::string longDigits = "1." + std::string(400, '0') + "1";
  CGPSData f =
      Fix("GPRMC,1,A," + longDigits + ",N," + std::string(400, '9') + ",E,0e400,1e-99999,0");
  EXPECT_DOUBLE_EQ(f.latitude, 1.0);
  EXPECT_TRUE(std::isinf(f.longitude));
  EXPECT_EQ(f.speed, 0.0);
  EXPECT_EQ(f.course, 0.0);
}

TEST(GpsLine, ShortSentenceIsStillAppended) {
  CTextData data;
  EXPECT_EQ(Add(data, "G", 10), 0);
  EXPECT_EQ(Add(data, "GPRMC,1", 20), 0);
  ASSERT_EQ(data.GpsCount(), 2u);
  EXPECT_EQ(data.GpsFixes()[0].time, 10u);
  EXPECT_EQ(data.GpsFixes()[1].hour, 10);
}

TEST(DecimalDegrees, Conversion) {
  EXPECT_NEAR(ToDecimalDegrees(4807.038), 48.1173, 1e-12);
  EXPECT_NEAR(ToDecimalDegrees(-3730.5), -37.508333333333, 1e-9);
  EXPECT_NEAR(ToDecimalDegrees(3730.5), 37.508333333333, 1e-9);
  EXPECT_EQ(ToDecimalDegrees(0.0), 0.0);
}

TEST(TextLine, FirstSevenCharactersOfTheFirstLine) {
  CTextData data;
  EXPECT_EQ(Add(data, "P12AB3456", 0, false), 1);
  EXPECT_EQ(data.GetText(), u"12AB345");
  // A second text line of the same load is not taken.
  EXPECT_EQ(Add(data, "PZZZ", 0, true), 0);
  EXPECT_EQ(data.GetText(), u"12AB345");
  // A short text and 8-bit characters.
  EXPECT_EQ(Add(data, "P\xE9t\xE9", 0, false), 1);
  EXPECT_EQ(data.GetText(), u"\u00e9t\u00e9");
}

TEST(Dispatch, OtherLinesAreIgnored) {
  CTextData data;
  for (const char* line : {"", "X123", "m  +0.5", "g,1,A", "$GPRMC,123519,A"}) {
    EXPECT_EQ(Add(data, line, 0), 0) << line;
  }
  EXPECT_EQ(data.GSensorCount(), 0u);
  EXPECT_EQ(data.GpsCount(), 0u);
  EXPECT_EQ(data.GetText(), u"");
}

TEST(Lookups, SpeedWindowAndPassedOverFix) {
  CTextData data;
  Add(data, "GPRMC,000000,A,3000.0,N,13000.0,E,10.0,0,010114", 1000);
  Add(data, "GPRMC,000001,A,3000.0,N,13001.0,E,20.0,0,010114", 4500);
  const double speed20 = static_cast<float>(20.0 * 1.852);
  EXPECT_EQ(data.SpeedAt(1000), speed20);  // the fix at 1000 is passed over
  EXPECT_EQ(data.FindFix(1000)->time, 4500u);
  EXPECT_EQ(data.SpeedAt(999), static_cast<float>(10.0 * 1.852));
  EXPECT_EQ(data.SpeedAt(4500), -1.0);  // no later fix

  CTextData far;
  Add(far, "GPRMC,000000,A,3000.0,N,13000.0,E,10.0,0,010114", 1000);
  Add(far, "GPRMC,000001,A,3000.0,N,13001.0,E,20.0,0,010114", 4501);
  EXPECT_EQ(far.SpeedAt(1000), -1.0);
  // Position has no window: the next fix moves the map however far it lies.
  auto pos = far.PositionAt(1000);
  ASSERT_TRUE(pos.has_value());
  EXPECT_NEAR(pos->longitude, 130.0 + 1.0 / 60.0, 1e-9);
  EXPECT_NEAR(pos->latitude, 30.0, 1e-9);
}

TEST(Lookups, InvalidFixAndNoTelemetry) {
  CTextData data;
  Add(data, "GPRMC,000000,V,3000.0,N,13000.0,E,10.0,0,010114", 500);
  EXPECT_EQ(data.SpeedAt(0), 0.0);
  EXPECT_FALSE(data.PositionAt(0).has_value());

  CTextData empty;
  for (uint32_t t : {0u, 1000u, 0xFFFFFFFFu}) {
    EXPECT_EQ(empty.SpeedAt(t), -1.0);
    EXPECT_FALSE(empty.PositionAt(t).has_value());
    EXPECT_EQ(empty.FindFix(t), nullptr);
  }
  // Near the top of the time range the window does not wrap around.
  Add(empty, "GPRMC,000000,A,3000.0,N,13000.0,E,10.0,0,010114", 0xFFFFFFF0u);
  EXPECT_EQ(empty.SpeedAt(0xFFFFFF00u), static_cast<float>(10.0 * 1.852));
  EXPECT_EQ(empty.SpeedAt(0xFFFFFFEFu - 4000), -1.0);
}

// A scripted line reader for the loading loop.
class ScriptedReader : public ITextReader, public ITextReaderProvider {
 public:
  struct Step {
    int32_t result;
    std::string line;
    uint32_t time;
  };
  std::deque<Step> steps;
  int32_t whenEmpty = kReadLineEnd;
  int calls = 0;
  bool failQuery = false;
  bool terminate = true;  // false: lines come without their NUL, only their length

  ITextReader* QueryTextReader() override { return failQuery ? nullptr : this; }
  void SetOption(bool) override {}
  int32_t ReadLine(char* buffer, uint32_t* size, uint32_t* time) override {
    ++calls;
    EXPECT_EQ(*size, kTextLineBufferSize);
    EXPECT_EQ(*time, 0u);
    if (steps.empty()) return whenEmpty;
    Step s = steps.front();
    steps.pop_front();
    if (s.result == kReadLineOk) {
      std::memcpy(buffer, s.line.data(), s.line.size());
      if (terminate && s.line.size() < kTextLineBufferSize) buffer[s.line.size()] = '\0';
      *size = static_cast<uint32_t>(s.line.size());
      *time = s.time;
    } else {
      std::memcpy(buffer, "Mxx+1.00", 8);  // must not be taken
    }
    return s.result;
  }
};

TEST(Load, ReadsUntilTheEndAndSkipsNonLines) {
  ScriptedReader reader;
  reader.steps = {{kReadLineOk, "Mxx+0.50xx-1.00xx+0.25", 100},
                  {kReadLineNotALine, "", 0},
                  {kReadLineOk, "P12AB3456", 150},
                  {kReadLineFailed, "", 0},
                  {kReadLineOk, "PSECOND", 160},
                  {kReadLineOk, "GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394", 200}};
  CTextData data;
  Add(data, "Mold", 1);
  EXPECT_TRUE(data.Load(reader));
  ASSERT_EQ(data.GSensorCount(), 1u);
  EXPECT_EQ(data.GSensorSamples()[0].x, 32);
  EXPECT_EQ(data.GSensorSamples()[0].time, 100u);
  ASSERT_EQ(data.GpsCount(), 1u);
  EXPECT_EQ(data.GpsFixes()[0].time, 200u);
  EXPECT_EQ(data.GetText(), u"12AB345");
}

TEST(Load, TextSurvivesALoadWithoutTextLine) {
  ScriptedReader withText;
  withText.steps = {{kReadLineOk, "PABC", 0}};
  CTextData data;
  EXPECT_TRUE(data.Load(withText));
  ScriptedReader without;
  without.steps = {{kReadLineOk, "Mxx+0.50", 0}};
  EXPECT_FALSE(data.Load(without));
  EXPECT_EQ(data.GetText(), u"ABC");
  EXPECT_EQ(data.GSensorCount(), 1u);
}

TEST(Load, AStuckReaderEndsTheLoad) {
  ScriptedReader reader;
  reader.steps = {{kReadLineOk, "Mxx+0.50", 0}};
  reader.whenEmpty = kReadLineNotALine;
  CTextData data;
  EXPECT_FALSE(data.Load(reader));
  EXPECT_EQ(data.GSensorCount(), 1u);
  EXPECT_EQ(reader.calls, 1 + CTextData::kMaxMissesInARow);

  ScriptedReader noReader;
  noReader.failQuery = true;
  EXPECT_FALSE(data.Load(noReader));
  EXPECT_EQ(data.GSensorCount(), 0u);
  EXPECT_EQ(noReader.calls, 0);
}

TEST(Load, AShortLineAfterALongOneKeepsNothingOfIt) {
  // The buffer is reused from line to line: a reader that gives the length
  // but leaves out the NUL must not have the longer line's tail read on.
  ScriptedReader reader;
  reader.terminate = false;
  reader.steps = {{kReadLineOk, "Mxx+0.50xx-1.00xx+0.25", 100}, {kReadLineOk, "Mxx+0.75", 200}};
  CTextData data;
  data.Load(reader);
  ASSERT_EQ(data.GSensorCount(), 2u);
  EXPECT_EQ(data.GSensorSamples()[0].y, -64);
  EXPECT_EQ(data.GSensorSamples()[1].x, 48);
  EXPECT_EQ(data.GSensorSamples()[1].y, 0);
  EXPECT_EQ(data.GSensorSamples()[1].z, 0);
}

TEST(Load, LineFillingTheWholeBufferStaysBounded) {
  ScriptedReader reader;
  reader.steps = {{kReadLineOk, "G" + std::string(2000, ','), 0}};
  // The scripted reader copies only what fits; make it fill all 1024 bytes.
  reader.steps.front().line.resize(kTextLineBufferSize);
  CTextData data;
  data.Load(reader);
  EXPECT_EQ(data.GpsCount(), 1u);
}

}  // namespace

}  // namespace telemetry
