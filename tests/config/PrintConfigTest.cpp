/*
 * Checks how PrintConfig reads and writes config.ini and what ListConfigFields reports. Load falls
 * back to defaults, clamps hand-edited values into range and derives head, encoder, scale and
 * offset figures. Save writes values at fixed precision, cuts text to 99 characters and keeps
 * comments and unknown keys. Distinctive builds a record in which every stored value differs from
 * its default, so a field lost in a save-then-load round trip shows up as a mismatch. Fields turns
 * the listed name/value pairs into a map, so values can be compared as text by field name.
 */
#include "config/PrintConfig.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <map>

#include "config/PrintConfigFields.h"
#include "platform/IniProfile.h"
#include "platform/ProgramPaths.h"
#include "platform/TextCodec.h"
#include "support/TestSupport.h"

namespace jetdesk {
namespace {

using test::TempDir;

// Loads a record from a config.ini holding `text`.
PrintConfig LoadText(const std::string& text) {
  // The temporary folder is deleted when LoadText returns, after the values have been loaded into
  // the returned record.
  TempDir dir;
  PrintConfig config;
  EXPECT_TRUE(config.Load(dir.WriteFile("config.ini", text)));
  return config;
}

// For a repeated name the map keeps the first value; uniqueness is checked in
// ListsEveryFieldOnceInRecordOrder.
std::map<std::string, std::string> Fields(const PrintConfig& config) {
  auto list = ListConfigFields(config);
  return {list.begin(), list.end()};
}

TEST(PrintConfigLoadTest, MissingFileGivesDefaults) {
  TempDir dir;
  PrintConfig c;
  // A missing file counts as a successful load.
  ASSERT_TRUE(c.Load(dir.path() / "config.ini"));
  EXPECT_EQ(c.JetPrintHead, 1);
  EXPECT_EQ(c.headType, kHeadHp45);
  EXPECT_EQ(c.nozzlesPerCartridge, 150);
  EXPECT_EQ(c.nozzlesAllCartridges, 150);
  EXPECT_EQ(c.firingSlots, 154);
  EXPECT_EQ(c.encoderType, 3);
  EXPECT_EQ(c.rasterRatio, 0);
  EXPECT_EQ(c.DPINumPerM, 6653);
  // 6653 dots per metre × 0.025 × 0.001 gives 0.166325.
  EXPECT_FLOAT_EQ(c.dotsPerUnit, 0.166325f);
  EXPECT_EQ(c.startOffsetDots, 1995);
  // 150 nozzles / 500 gives 0.3.
  EXPECT_FLOAT_EQ(c.rowsPerUnit, 0.3f);
  EXPECT_EQ(c.xScaleRatio, 1.0f);
  EXPECT_EQ(c.yScaleRatio, 1.0f);
  // The default work folder is the home folder, cut to the profile's value length limit.
  EXPECT_EQ(c.WORKPATH, Utf8Prefix(HomeDir().string(), kMaxProfileValueChars));
  EXPECT_EQ(c.USBPACKAGESIZE, 64512);
  EXPECT_EQ(c.USBTIMEOUT, 25);
  EXPECT_TRUE(c.PRINTROTATION90_CLOCKWISE);
  EXPECT_EQ(c.DELETEFILE, 1);
  EXPECT_EQ(c.EdStepB, 1096);
  // JetPrintHead × EdStepB, here 1 × 1096.
  EXPECT_EQ(c.stepBaseAll, 1096);
  EXPECT_EQ(c.MAXWIDTH, 180.0f);
  EXPECT_EQ(c.MAXLENGTHM, 100.0f);
  EXPECT_EQ(c.CrcAddorSub, 1);
  EXPECT_EQ(c.ELineWidth, 2);
  EXPECT_EQ(c.EdLineSection, 12.5f);
  EXPECT_EQ(c.USERNAME, "");
}

TEST(PrintConfigLoadTest, LowEncoderResolutionsReadAsDefault) {
  // Encoder type 2 keeps the DPINumPerM key's own value.
  for (int32_t value : {1005, 1006, 0, -20}) {
    // 1005 and below read as 6653 while 1006 is kept, so both sides of the cut-off are checked.
    int32_t expected = value <= 1005 ? 6653 : value;
    for (const char* key :
         {"DPINumPerM", "DPINumPerMDisk4", "DPINumPerMLinear", "DPINumPerMDisk6"}) {
      PrintConfig c = LoadText("[PRINT]\nFACTORYRASTERRATIO=2\n[CTRPARAM]\n" + std::string(key) +
                               "=" + std::to_string(value) + "\n");
      EXPECT_EQ(Fields(c)[key], std::to_string(expected)) << key << "=" << value;
    }
  }
}

// Every one of these keys is present but empty. Empty means zero, false or "", and the derived
// stepBaseAll and startOffsetDots follow those zeros.
TEST(PrintConfigLoadTest, EmptyValueGivesZeroOrEmptyNotDefault) {
  PrintConfig c = LoadText(
      "[PATH]\nWORKPATH=\n"
      "[PRINT]\nDELETEFILE=\nPRINTROTATION90_CLOCKWISE=\nMAXWIDTH=\nUSERNAME=\nPLTFONTSIZE=\n"
      "[CTRPARAM]\nEdStepB=\nEdLeftValue=\nCrcAddorSub=\nXSCALE_T=\n");
  EXPECT_EQ(c.WORKPATH, "");
  EXPECT_EQ(c.DELETEFILE, 0);
  EXPECT_FALSE(c.PRINTROTATION90_CLOCKWISE);
  EXPECT_EQ(c.MAXWIDTH, 0.0f);
  EXPECT_EQ(c.PLTFONTSIZE, 0);
  EXPECT_EQ(c.EdStepB, 0);
  EXPECT_EQ(c.stepBaseAll, 0);
  EXPECT_EQ(c.EdLeftValue, 0.0f);
  EXPECT_EQ(c.startOffsetDots, 0);
  EXPECT_EQ(c.CrcAddorSub, 0);
}

// A length limit of 0 would refuse every drawing, so what is not a length reads as the
// default.
TEST(PrintConfigLoadTest, MaxLengthThatIsNotALengthReadsAsDefault) {
  const struct {
    const char* value;
    float metres;
  } cases[] = {{"", 100.0f}, {"0", 100.0f}, {"-5", 100.0f}, {"nan", 100.0f}, {"250.5", 250.5f}};
  for (const auto& c : cases) {
    EXPECT_EQ(LoadText(std::string("[PRINT]\nMAXLENGTHM=") + c.value + "\n").MAXLENGTHM, c.metres)
        << c.value;
  }
}

// Opening a FIFO for reading waits for a writer; the configuration is never worth that.
TEST(PrintConfigLoadTest, AFifoIsNotReadAndDefaultsApply) {
  TempDir dir;
  const auto fifo = dir.path() / "config.ini";
  // A named pipe takes the place of config.ini.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  PrintConfig c;
  // Load fails without ever opening the pipe, yet defaults are still filled in, and Save refuses
  // the pipe too.
  EXPECT_FALSE(c.Load(fifo));
  EXPECT_EQ(c.JetPrintHead, 1);
  EXPECT_FALSE(c.Save(fifo));
}

TEST(PrintConfigLoadTest, KeyNamesMatchWithoutLetterCase) {
  // Both section and key names are in mixed case. nozzlesAllCartridges follows from JetPrintHead:
  // 3 × 150 = 450.
  PrintConfig c = LoadText("[ctrparam]\njetprinthead=3\n[Print]\nUsbTimeOut=40\n");
  EXPECT_EQ(c.JetPrintHead, 3);
  EXPECT_EQ(c.nozzlesAllCartridges, 450);
  EXPECT_EQ(c.USBTIMEOUT, 40);
}

TEST(PrintConfigLoadTest, PrintLineSelectsHead) {
  struct Case {
    const char* printLine;
    uint8_t headType;
    int32_t nozzles;
    int32_t slots;
    const char* savedAs;
  };
  // Only the exact spelling selects a head. Any other text, in a different case or empty, leaves
  // the head unknown with the HP45 figures of 150 nozzles and 154 slots, and it is saved back as
  // "JetPrintHeadNull".
  const Case cases[] = {
      {"XAAR128PlusJetPrintHead", kHeadXaar128, 128, 128, "XAAR128PlusJetPrintHead"},
      {"HP45JetPrintHead", kHeadHp45, 150, 154, "HP45JetPrintHead"},
      {"hp45jetprinthead", kHeadUnknown, 150, 154, "JetPrintHeadNull"},
      {"Xaar128PlusJetPrintHead", kHeadUnknown, 150, 154, "JetPrintHeadNull"},
      {"", kHeadUnknown, 150, 154, "JetPrintHeadNull"},
  };
  for (const Case& k : cases) {
    TempDir dir;
    auto path = dir.WriteFile(
        "config.ini", std::string("[CTRPARAM]\nJetPrintHead=2\nPrint_Line=") + k.printLine + "\n");
    PrintConfig c;
    ASSERT_TRUE(c.Load(path));
    EXPECT_EQ(c.headType, k.headType) << k.printLine;
    EXPECT_EQ(c.nozzlesPerCartridge, k.nozzles) << k.printLine;
    EXPECT_EQ(c.firingSlots, k.slots) << k.printLine;
    // JetPrintHead=2, so each all-cartridge figure is twice the per-cartridge one, for example 2 ×
    // 128 = 256 for the Xaar head.
    EXPECT_EQ(c.nozzlesAllCartridges, 2 * k.nozzles) << k.printLine;
    EXPECT_EQ(c.firingSlotsAllCartridges, 2 * k.slots) << k.printLine;
    EXPECT_FLOAT_EQ(c.rowsPerUnit, static_cast<float>(k.nozzles) / 500.0f) << k.printLine;
    ASSERT_TRUE(c.Save(path));
    EXPECT_EQ(IniProfile(path).ReadString("CTRPARAM", "Print_Line", ""), k.savedAs);
  }
}

TEST(PrintConfigLoadTest, RasterRatioUnpacksAndSelectsEncoderResolution) {
  struct Case {
    int32_t packed;
    int32_t ratio;
    int32_t encoder;
    int32_t dpi;  // DPINumPerM after load
  };
  // Resolutions in the file: key 2000, linear 3000, six-line 4000, four-line 5000.
  const Case cases[] = {
      {6, 1, 2, 2000}, {4, 1, 0, 3000}, {1, 0, 1, 4000}, {3, 0, 3, 5000}, {-5, -2, 3, 5000},
  };
  for (const Case& k : cases) {
    TempDir dir;
    auto path =
        dir.WriteFile("config.ini",
                      "[CTRPARAM]\nDPINumPerM=2000\nDPINumPerMLinear=3000\nDPINumPerMDisk6=4000\n"
                      "DPINumPerMDisk4=5000\n[PRINT]\nFACTORYRASTERRATIO=" +
                          std::to_string(k.packed) + "\n");
    PrintConfig c;
    ASSERT_TRUE(c.Load(path));
    EXPECT_EQ(c.rasterRatio, k.ratio) << k.packed;
    EXPECT_EQ(c.encoderType, k.encoder) << k.packed;
    EXPECT_EQ(c.DPINumPerM, k.dpi) << k.packed;
    // The step figures stay those of the DPINumPerM key until a dialog recomputes them.
    EXPECT_FLOAT_EQ(c.dotsPerUnit, 2000 * 0.025f * 0.001f) << k.packed;
    EXPECT_EQ(c.startOffsetDots, 600) << k.packed;
    ASSERT_TRUE(c.Save(path));
    // Save writes the packed value back unchanged, negative ones included.
    EXPECT_EQ(IniProfile(path).ReadString("PRINT", "FACTORYRASTERRATIO", ""),
              std::to_string(k.packed));
  }
}

TEST(PrintConfigLoadTest, DisplayTypeAndLanguageAboveOneReadAsZero) {
  for (int32_t value : {0, 1, 2, 5, -3}) {
    std::string v = std::to_string(value);
    PrintConfig c = LoadText("[PRINT]\nFACTORYLCDTYPE=" + v + "\nFACTORYMENULANGUAGE=" + v + "\n");
    // Values above 1 read as 0, while 0, 1 and negative values are kept.
    EXPECT_EQ(c.FACTORYLCDTYPE, value > 1 ? 0 : value);
    EXPECT_EQ(c.FACTORYMENULANGUAGE, value > 1 ? 0 : value);
  }
}

TEST(PrintConfigLoadTest, CorrectionFollowsSelectedSpeedWhenEnabled) {
  struct Case {
    const char* enspeed;
    const char* ucspeed;
    int32_t expected;
  };
  // With ENSPEED=1, UCSPEED 0, 1 and 2 choose the Low, Middle and High values 5, 7 and 9.
  // UCSPEED=3, or an ENSPEED other than 1, keeps EdLRCrcValue's own 3.
  const Case cases[] = {
      {"1", "0", 5}, {"1", "1", 7}, {"1", "2", 9}, {"1", "3", 3}, {"2", "1", 3}, {"0", "1", 3},
  };
  for (const Case& k : cases) {
    PrintConfig c =
        LoadText(std::string("[PRINT]\nENSPEED=") + k.enspeed + "\nUCSPEED=" + k.ucspeed +
                 "\n[CTRPARAM]\nEdLRCrcValue=3\nEdLRCrcValueLow=5\n"
                 "EdLRCrcValueMiddle=7\nEdLRCrcValueHigh=9\n");
    EXPECT_EQ(c.EdLRCrcValue, k.expected) << k.enspeed << " " << k.ucspeed;
  }
}

TEST(PrintConfigLoadTest, LineSectionIsAlwaysTwelveAndAHalf) {
  // The file's 3.0 is ignored.
  EXPECT_EQ(LoadText("[CTRPARAM]\nEdLineSection=3.0\n").EdLineSection, 12.5f);
}

// Hand-edited values that would break later steps are brought into a usable range.
TEST(PrintConfigLoadTest, OutOfRangeValuesStayUsable) {
  struct Case {
    const char* text;
    const char* field;
    const char* expected;
  };
  // The cases show these limits. JetPrintHead is held to 1..4. A scale divisor of 0 becomes 1, so
  // 2/1 gives 2. A ratio that would overflow or underflow falls back to 1. USBPACKAGESIZE is
  // rounded down to a multiple of 512 within 2048..64512, so 3000 becomes 2560. USBTIMEOUT stays
  // within 0..10000. startOffsetDots and stepBaseAll (4 × 2000000000) saturate at the int32 limits
  // while EdLeftValue keeps -50.
  const Case cases[] = {
      {"[CTRPARAM]\nJetPrintHead=0\n", "JetPrintHead", "1"},
      {"[CTRPARAM]\nJetPrintHead=9\n", "JetPrintHead", "4"},
      {"[CTRPARAM]\nJetPrintHead=257\n", "JetPrintHead", "4"},
      {"[CTRPARAM]\nJetPrintHead=-1\n", "JetPrintHead", "1"},
      {"[CTRPARAM]\nXSCALE_R=0\nXSCALE_T=2\n", "xScaleRatio", "2"},
      {"[CTRPARAM]\nXSCALE_R=0\n", "XSCALE_R", "1"},
      {"[CTRPARAM]\nYSCALE_R=-4\n", "yScaleRatio", "1"},
      {"[CTRPARAM]\nYSCALE_T=0\nYSCALE_R=0\n", "yScaleRatio", "1"},
      {"[CTRPARAM]\nXSCALE_T=1e30\nXSCALE_R=1e-30\n", "xScaleRatio", "1"},
      {"[CTRPARAM]\nXSCALE_T=1e30\nXSCALE_R=1e-30\n", "XSCALE_T", "1"},
      {"[CTRPARAM]\nXSCALE_T=1e-30\nXSCALE_R=1e30\n", "xScaleRatio", "1"},
      {"[CTRPARAM]\nXSCALE_R=nan\n", "XSCALE_R", "1"},
      {"[PRINT]\nUSBPACKAGESIZE=70000\n", "USBPACKAGESIZE", "64512"},
      {"[PRINT]\nUSBPACKAGESIZE=0\n", "USBPACKAGESIZE", "2048"},
      {"[PRINT]\nUSBPACKAGESIZE=3000\n", "USBPACKAGESIZE", "2560"},
      {"[PRINT]\nUSBPACKAGESIZE=-512\n", "USBPACKAGESIZE", "2048"},
      {"[PRINT]\nUSBTIMEOUT=-5\n", "USBTIMEOUT", "0"},
      {"[PRINT]\nUSBTIMEOUT=99999999\n", "USBTIMEOUT", "10000"},
      {"[CTRPARAM]\nELineWidth=0\n", "ELineWidth", "1"},
      {"[CTRPARAM]\nELineWidth=2000000000\n", "ELineWidth", "10"},
      {"[PRINT]\nBELTWIDTH=2000000000\n", "BELTWIDTH", "48"},
      {"[CTRPARAM]\nEdLeftValue=-50\n", "startOffsetDots", "0"},
      {"[CTRPARAM]\nEdLeftValue=1e30\n", "startOffsetDots", "2147483647"},
      {"[CTRPARAM]\nEdLeftValue=-50\n", "EdLeftValue", "-50"},
      {"[CTRPARAM]\nJetPrintHead=4\nEdStepB=2000000000\n", "stepBaseAll", "2147483647"},
      {"[CTRPARAM]\nJetPrintHead=4\nEdStepB=-2000000000\n", "stepBaseAll", "-2147483648"},
      {"[PRINT]\nXJUMP=-5\n", "XJUMP", "-5"},
  };
  for (const Case& k : cases) {
    PrintConfig c = LoadText(k.text);
    EXPECT_EQ(Fields(c)[k.field], k.expected) << k.text;
    // These invariants are checked after every case, whichever field that case looks at.
    EXPECT_TRUE(std::isfinite(c.xScaleRatio) && c.xScaleRatio > 0) << k.text;
    EXPECT_TRUE(std::isfinite(c.yScaleRatio) && c.yScaleRatio > 0) << k.text;
    EXPECT_TRUE(c.XSCALE_R > 0 && c.YSCALE_R > 0) << k.text;
    EXPECT_TRUE(std::isfinite(c.dotsPerUnit) && c.dotsPerUnit > 0) << k.text;
    EXPECT_TRUE(std::isfinite(c.rowsPerUnit) && c.rowsPerUnit > 0) << k.text;
    EXPECT_TRUE(c.JetPrintHead >= 1 && c.JetPrintHead <= kMaxCartridges) << k.text;
    EXPECT_EQ(c.USBPACKAGESIZE % 512, 0) << k.text;
  }
}

// A record whose every stored value differs from its default.
PrintConfig Distinctive() {
  TempDir dir;
  PrintConfig c;
  // A missing file fills in the defaults for anything not set below.
  c.Load(dir.path() / "config.ini");
  c.headType = kHeadXaar128;
  c.JetPrintHead = 3;
  c.CrcAddorSub = 7;
  for (int i = 0; i < kNozzleColumns; ++i) {
    c.JetPrintHeadOpenStatus[i] = 1;
    c.JetPrintHeadValueX[i] = 1000 + i;
    c.JetPrintHeadValueY[i] = -20 - i;
  }
  c.SpeedH = 31;
  c.SpeedM = 32;
  c.SpeedL = 33;
  c.XSCALE_T = 99.8765f;
  c.YSCALE_T = 100.5f;
  c.XSCALE_R = 100.0f;
  c.YSCALE_R = 0.0625f;
  c.WORKPATH = "/srv/plots/工作";
  c.USERNAME = "厂商 Name";
  c.ENUSERNAME = true;
  c.encoderType = 1;
  c.rasterRatio = 5;
  c.DPINumPerM = c.DPINumPerMDisk6 = 7000;
  c.DPINumPerMDisk4 = 8000;
  c.DPINumPerMLinear = 9000;
  c.EdStepB = 1200;
  c.EdLRCrcValue = c.EdLRCrcValueMiddle = -4;
  c.EdLRCrcValueLow = 11;
  c.EdLRCrcValueHigh = 12;
  c.EdLeftValue = 312.5f;
  c.EdJumpValue = 6;
  c.ELineWidth = 5;
  c.PRINTROTATION90 = c.PRINTMIRROR = c.PRINTAUTO = c.PRINTROTATION90_UNCLOCKWISE = true;
  c.PRINTROTATION90_CLOCKWISE = false;
  c.WashBegin = 41, c.WashEnd = 42, c.WashCnt = 43, c.WashFreq = 44, c.FlashJetPOS = 45;
  c.FlashJetTime = 46, c.WashPass = 47, c.WaitPos = 48, c.WashEnable = 49;
  c.MAXWIDTH = 123.4f;
  c.MAXLENGTHM = 250.5f;
  c.USBPACKAGESIZE = 4096;
  c.USBTIMEOUT = 7;
  c.JETPRINTHEADWIDTH = 31;
  c.DATACOMPRESS = c.ENSPEED = c.ENMOTORSETTING = c.ENXMOTORSETTING = true;
  c.FACTORYRESTOREENABLE = true;
  c.PLTFONTSIZE = 200;
  c.UCSPEED = 1;
  c.YIDLESPEED = 51, c.YSTARTSPEED = 52, c.YMAXSPEED = 53, c.YACCSPEED = 54, c.YOFFSET = 55;
  c.BELTWIDTH = 24;
  c.XJUMP = 2;
  c.XIDLESPEED = 61, c.XLOWSPEEDMIN = 62, c.XLOWSPEEDMAX = 63, c.XMIDSPEEDMIN = 64;
  c.XMIDSPEEDMAX = 65, c.XHIGHSPEEDMIN = 66, c.XHIGHSPEEDMAX = 67, c.XACC = 68, c.XNOACC = 69;
  c.XUNACC = 70, c.XSIDECORRECT = 71;
  c.FACTORYWIDTHMAX = 72, c.FACTORYIDLETIMEOUT = 73, c.FACTORYPRINTTIMEOUT = 74;
  c.FACTORYLCDTYPE = 1;
  c.FACTORYMENULANGUAGE = -1;
  c.STARTOFFSETXR = 12, c.STARTOFFSETXL = -13, c.STARTOFFSETYR = 14, c.STARTOFFSETYL = -15;
  c.DELETEFILE = 0;
  c.ARCHIVEPATH = "/srv/printed";
  c.ARCHIVEDAYS = 90;
  c.DUPLICATEDAYS = 2;
  c.HOLDDUPLICATES = true;
  c.LEFTOUTLAYERS = "8,15";
  c.DRILLMARKMM = 4.5f;
  c.SEWLINES = false;
  c.LISTEN = "0.0.0.0:9000";
  c.MAXUPLOADMB = 17;
  // Derived fields as a load computes them.
  c.nozzlesPerCartridge = c.firingSlots = 128;
  c.nozzlesAllCartridges = c.firingSlotsAllCartridges = 3 * 128;
  c.xScaleRatio = ScaleRatio(c.XSCALE_T, c.XSCALE_R);
  c.yScaleRatio = ScaleRatio(c.YSCALE_T, c.YSCALE_R);
  c.dotsPerUnit = DotsPerUnit(c);
  c.rowsPerUnit = RowsPerUnit(c);
  // 3 cartridges × EdStepB 1200.
  c.stepBaseAll = 3 * 1200;
  c.startOffsetDots = StartOffsetDots(c);
  return c;
}

TEST(PrintConfigSaveTest, SaveThenLoadReturnsEveryField) {
  TempDir dir;
  auto path = dir.path() / "config.ini";
  PrintConfig saved = Distinctive();
  ASSERT_TRUE(saved.Save(path));
  PrintConfig loaded;
  ASSERT_TRUE(loaded.Load(path));
  PrintConfig defaults;
  // The defaults that every stored test value must differ from.
  defaults.Load(dir.path() / "absent.ini");
  auto before = ListConfigFields(saved);
  auto after = ListConfigFields(loaded);
  auto usual = ListConfigFields(defaults);
  ASSERT_EQ(before.size(), after.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i], before[i]);
    const std::string& name = before[i].first;
    // Keys load never reads keep their value.
    if (FindConfigEntry(name)->form != KeyForm::WrittenOnly) {
      EXPECT_NE(before[i], usual[i]) << "the test value equals the default";
    }
  }
  // A second save of the loaded record writes the same file.
  std::string first = test::ReadFileText(path);
  ASSERT_TRUE(loaded.Save(path));
  EXPECT_EQ(test::ReadFileText(path), first);
}

TEST(PrintConfigSaveTest, SaveKeepsTheWrittenPrecision) {
  struct Case {
    float PrintConfig::*field;
    float value;
    float expected;
  };
  const Case cases[] = {
      {&PrintConfig::MAXWIDTH, 180.04f, 180.0f},
      {&PrintConfig::MAXWIDTH, 99.96f, 100.0f},
      {&PrintConfig::XSCALE_T, 1.234567f, 1.2346f},
      {&PrintConfig::YSCALE_R, 2.000049f, 2.0f},
      {&PrintConfig::EdLeftValue, 300.1234567f, 300.123444f},
      {&PrintConfig::STARTOFFSETXR, 3.7f, 3.0f},
      {&PrintConfig::STARTOFFSETYR, -3.7f, -3.0f},
      {&PrintConfig::STARTOFFSETXL, 1e20f, 2147483647.0f},
  };
  for (const Case& k : cases) {
    TempDir dir;
    auto path = dir.path() / "config.ini";
    PrintConfig c = Distinctive();
    c.*k.field = k.value;
    ASSERT_TRUE(c.Save(path));
    PrintConfig loaded;
    ASSERT_TRUE(loaded.Load(path));
    EXPECT_FLOAT_EQ(loaded.*k.field, k.expected) << k.value;
  }
}

TEST(PrintConfigSaveTest, TextKeepsNinetyNineCharacters) {
  struct Case {
    std::string saved;
    std::string loaded;
  };
  std::string ascii99(99, 'p'), chinese99;
  for (int i = 0; i < 99; ++i) chinese99 += "厂";
  // The limit counts characters, not bytes: 99 Chinese characters of three UTF-8 bytes each are
  // all kept, and the 100th character is dropped.
  const Case cases[] = {
      {ascii99, ascii99},       {ascii99 + "tail", ascii99},
      {chinese99, chinese99},   {chinese99 + "名", chinese99},
      {"厂商名称", "厂商名称"},
  };
  for (const Case& k : cases) {
    TempDir dir;
    auto path = dir.path() / "config.ini";
    PrintConfig c = Distinctive();
    c.WORKPATH = c.USERNAME = k.saved;
    ASSERT_TRUE(c.Save(path));
    // The file itself holds the whole value; only loading cuts it to 99 characters.
    EXPECT_NE(test::ReadFileText(path).find("USERNAME=" + k.saved + "\n"), std::string::npos)
        << "written whole, as UTF-8";
    PrintConfig loaded;
    ASSERT_TRUE(loaded.Load(path));
    EXPECT_EQ(loaded.WORKPATH, k.loaded);
    EXPECT_EQ(loaded.USERNAME, k.loaded);
  }
}

// A new file holds every key in save order, each in its written format. The work path is
// set because its default is the home folder of whoever runs the test.
TEST(PrintConfigSaveTest, NewFileIsTheExpectedFile) {
  TempDir dir;
  auto path = dir.path() / "config.ini";
  PrintConfig c;
  ASSERT_TRUE(c.Load(path));
  c.WORKPATH = "/srv/plots";
  ASSERT_TRUE(c.Save(path));
  // The new file is compared with a checked-in config.ini.
  EXPECT_EQ(test::ReadFileText(path),
            test::ReadFileText(test::SourceDir() / "tests" / "config" / "expected" / "config.ini"));
}

TEST(PrintConfigSaveTest, SaveKeepsForeignKeysAndLeavesNoTemporaryFile) {
  TempDir dir;
  auto path = dir.WriteFile("config.ini", "; site notes\n[PRINT]\nPRINTAUTO=1\nLOCALNOTE=keep\n");
  PrintConfig c;
  ASSERT_TRUE(c.Load(path));
  EXPECT_TRUE(c.PRINTAUTO);
  ASSERT_TRUE(c.Save(path));
  EXPECT_EQ(IniProfile(path).ReadString("PRINT", "LOCALNOTE", ""), "keep");
  EXPECT_NE(test::ReadFileText(path).find("; site notes"), std::string::npos);
  // Only config.ini remains in the folder, so anything written on the way to saving it has been
  // removed or renamed.
  std::vector<std::filesystem::path> entries(std::filesystem::directory_iterator(dir.path()), {});
  EXPECT_EQ(entries, std::vector<std::filesystem::path>{path});
}

TEST(PrintConfigSaveTest, FailuresAreReported) {
  TempDir dir;
  PrintConfig c;
  // A folder that cannot be made: a file stands where it would be.
  EXPECT_FALSE(c.Save(dir.WriteFile("not-a-folder", "") / "config.ini"));
  auto blocked = dir.path() / "config.ini";
  std::filesystem::create_directory(blocked);  // a path that cannot be read as a file
  // A folder stands where config.ini should be; it can be neither loaded nor replaced, and it is
  // left in place.
  EXPECT_FALSE(c.Load(blocked));
  EXPECT_EQ(c.JetPrintHead, 1) << "defaults apply all the same";
  EXPECT_FALSE(c.Save(blocked));
  EXPECT_TRUE(std::filesystem::is_directory(blocked));
}

TEST(PrintConfigFieldsTest, ListsEveryFieldOnceInRecordOrder) {
  TempDir dir;
  PrintConfig c;
  ASSERT_TRUE(c.Load(dir.path() / "config.ini"));
  auto list = ListConfigFields(c);
  std::map<std::string, int> seen;
  for (const auto& entry : list) EXPECT_EQ(++seen[entry.first], 1) << entry.first;
  // Indexes 7 to 30 are 24 entries, three per-nozzle-column arrays of eight, followed by the
  // remaining fields. headType HP45 is listed as "2".
  ASSERT_GE(list.size(), 31u);
  EXPECT_EQ(list.front(), (std::pair<std::string, std::string>{"headType", "2"}));
  EXPECT_EQ(list[7].first, "JetPrintHeadOpenStatus0");
  EXPECT_EQ(list[30].first, "JetPrintHeadValueY7");
  EXPECT_EQ(list.back(), (std::pair<std::string, std::string>{"DELETEFILE", "1"}));
  auto fields = Fields(c);
  // Floats are listed with nine significant digits, enough to read the same float back, so 0.3f
  // shows as 0.300000012.
  EXPECT_EQ(fields["rowsPerUnit"], "0.300000012");
  EXPECT_EQ(fields["EdLineSection"], "12.5");
  EXPECT_EQ(fields["PRINTROTATION90_CLOCKWISE"], "1");
  EXPECT_EQ(fields["WORKPATH"], c.WORKPATH);
}

}  // namespace
}  // namespace jetdesk
