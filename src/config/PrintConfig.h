#pragma once
// The one in-memory record of every machine, print, motor and factory parameter, and
// its load from and save to config.ini. Fields named like a config.ini key hold that
// key's value; the others are derived from keys at load.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace jetdesk {

// Nozzle columns described in config.ini: two per holder slot, four slots.
inline constexpr int kNozzleColumns = 8;
// Cartridges a holder takes; JetPrintHead is kept within 1 … this.
inline constexpr int kMaxCartridges = 4;
// Encoder resolution when config.ini gives none that is believable, carriage steps per metre.
inline constexpr int32_t kDefaultStepsPerMetre = 6653;
// Nozzles of one HP45 column, and the firing slots they are fired in.
inline constexpr int32_t kHp45Nozzles = 150;
inline constexpr int32_t kHp45FiringSlots = 154;

// USB data packets are whole blocks of this many bytes, from the smallest size to the
// largest the 16-bit length announcement carries.
inline constexpr int32_t kUsbBlockBytes = 512;
inline constexpr int32_t kMinUsbPackageBytes = 2048;
inline constexpr int32_t kMaxUsbPackageBytes = 64512;

// Values of headType.
enum HeadType : uint8_t {
  kHeadUnknown = 0,  // Print_Line names no known head
  kHeadXaar128 = 1,  // Xaar 128 Plus head
  kHeadHp45 = 2,     // HP45 cartridge
};

struct PrintConfig {
  uint8_t headType = kHeadUnknown;       // HeadType, from Print_Line
  uint8_t JetPrintHead = 4;              // cartridges in use, 1 … 4 after load
  uint8_t CrcAddorSub = 1;               // direction of the run-time correction (sent with it)
  int32_t nozzlesPerCartridge = 0;       // nozzles per column: Xaar or HP45 head
  int32_t nozzlesAllCartridges = 0;      // JetPrintHead × nozzlesPerCartridge
  int32_t firingSlots = 0;               // firing slots per column: Xaar or HP45 head
  int32_t firingSlotsAllCartridges = 0;  // JetPrintHead × firingSlots
  std::array<int32_t, kNozzleColumns> JetPrintHeadOpenStatus{};  // per column: 1 fitted
  std::array<int32_t, kNozzleColumns> JetPrintHeadValueX{};      // per column: position, steps
  std::array<int32_t, kNozzleColumns> JetPrintHeadValueY{};  // per column: reverse offset, steps
  int32_t SpeedH = 0;                                        // kept and written back only
  int32_t SpeedM = 0;                                        // kept and written back only
  int32_t SpeedL = 0;                                        // kept and written back only
  float xScaleRatio = 1.0f;  // XSCALE_T / XSCALE_R: factor on X; finite and > 0 after load
  float yScaleRatio = 1.0f;  // YSCALE_T / YSCALE_R: factor on Y; finite and > 0 after load
  float XSCALE_T = 0;        // theoretical vertical length, cm (> 0 after load)
  float YSCALE_T = 0;        // theoretical horizontal length, cm (> 0 after load)
  float XSCALE_R = 0;        // measured vertical length, cm (> 0 after load)
  float YSCALE_R = 0;        // measured horizontal length, cm (> 0 after load)
  std::string WORKPATH;      // work directory watched for plot files (UTF-8)
  std::string USERNAME;      // maker name: window title and first label line (UTF-8)
  bool ENUSERNAME = false;   // print the maker name on each job's label
  int32_t DPINumPerM = kDefaultStepsPerMetre;  // active encoder resolution, steps/m
  int32_t DPINumPerMDisk4 = 0;                 // resolution for the four-line encoder disk, steps/m
  int32_t DPINumPerMLinear = 0;                // resolution for the linear scale, steps/m
  int32_t DPINumPerMDisk6 = 0;                 // resolution for the six-line encoder disk, steps/m
  float dotsPerUnit = 1.0f;                    // carriage steps per plot unit
  float rowsPerUnit = 1.0f;                    // nozzle rows per plot unit along the paper
  int32_t EdStepB = 0;                         // step base
  int32_t stepBaseAll = 0;                     // EdStepB × JetPrintHead (saturated to 32 bits)
  int32_t EdLRCrcValue = 0;                    // run-time (bidirectional) correction, steps
  int32_t EdLRCrcValueLow = 0;                 // correction remembered for low speed, steps
  int32_t EdLRCrcValueMiddle = 0;              // correction remembered for middle speed, steps
  int32_t EdLRCrcValueHigh = 0;                // correction remembered for high speed, steps
  int32_t startOffsetDots = 0;                 // left margin in carriage steps, 0 … INT32_MAX
  float EdLeftValue = 0;                       // print start point (left margin), mm
  int32_t EdJumpValue = 0;                     // kept and written back only
  float EdLineSection = 0;       // paper covered by one nozzle column, mm (12.5 after load)
  int32_t ELineWidth = 2;        // line width, dots, 1 … 10 after load
  bool PRINTROTATION90 = false;  // turn the drawing a quarter
  bool PRINTMIRROR = false;      // mirror the drawing
  bool PRINTAUTO = false;        // print new files of the work directory automatically
  bool PRINTROTATION90_CLOCKWISE = false;    // quarter turn clockwise (stored only)
  bool PRINTROTATION90_UNCLOCKWISE = false;  // quarter turn counter-clockwise
  int32_t WashBegin = 0;                     // kept and written back only
  int32_t WashEnd = 0;                       // kept and written back only
  int32_t WashCnt = 0;                       // kept and written back only
  int32_t WashFreq = 0;                      // kept and written back only
  int32_t FlashJetPOS = 0;                   // kept and written back only
  int32_t FlashJetTime = 0;                  // kept and written back only
  int32_t WashPass = 0;                      // kept and written back only
  int32_t WaitPos = 0;                       // kept and written back only
  int32_t WashEnable = 0;                    // kept and written back only
  float MAXWIDTH = 0;                        // widest printable drawing, cm
  float MAXLENGTHM = 0;                      // longest drawing printed, m (> 0 after load)
  int32_t USBPACKAGESIZE = 0;     // bytes per USB data packet, multiple of 512 in 2048 … 64512
  int32_t USBTIMEOUT = 0;         // pause after each USB data packet, ms, 0 … 10000
  int32_t JETPRINTHEADWIDTH = 0;  // offset between a cartridge's two nozzle columns, steps
  bool DATACOMPRESS = false;      // compress band data before sending
  int32_t PLTFONTSIZE = 0;        // label text height, plot units
  int32_t UCSPEED = 0;            // carriage speed: 0 low, 1 middle, 2 high
  bool ENSPEED = false;           // speed selection enabled
  int32_t YIDLESPEED = 0;         // paper-feed motor idle speed
  int32_t YSTARTSPEED = 0;        // paper-feed motor start speed
  int32_t YMAXSPEED = 0;          // paper-feed motor maximum speed
  int32_t YACCSPEED = 0;          // paper-feed motor acceleration
  int32_t YOFFSET = 0;            // paper-feed compensation value
  bool ENMOTORSETTING = false;    // send the paper-feed motor values
  int32_t BELTWIDTH = 0;          // cartridge-cleaning strength (leader bar width), 0 … 48
  int32_t XJUMP = 0;              // line compensation: leave out one pixel after this many
  int32_t XIDLESPEED = 0;         // carriage motor idle speed
  int32_t XLOWSPEEDMIN = 0;       // carriage motor low-speed range, minimum
  int32_t XLOWSPEEDMAX = 0;       // carriage motor low-speed range, maximum
  int32_t XMIDSPEEDMIN = 0;       // carriage motor middle-speed range, minimum
  int32_t XMIDSPEEDMAX = 0;       // carriage motor middle-speed range, maximum
  int32_t XHIGHSPEEDMIN = 0;      // carriage motor high-speed range, minimum
  int32_t XHIGHSPEEDMAX = 0;      // carriage motor high-speed range, maximum
  int32_t XACC = 0;               // carriage acceleration increment
  int32_t XNOACC = 0;             // carriage constant-speed increment
  int32_t XUNACC = 0;             // carriage deceleration increment
  int32_t XSIDECORRECT = 0;       // boundary compensation value (factory)
  bool ENXMOTORSETTING = false;   // send the carriage motor values
  bool FACTORYRESTOREENABLE = false;  // send the factory values
  int32_t FACTORYWIDTHMAX = 0;        // maximum boundary, raster counts
  int32_t FACTORYIDLETIMEOUT = 0;     // controller idle time-out value
  int32_t FACTORYPRINTTIMEOUT = 0;    // controller print time-out value
  int32_t rasterRatio = 0;            // raster division ratio (FACTORYRASTERRATIO >> 2)
  int32_t encoderType = 0;            // 0 linear scale, 1 six-line disk, 3 four-line disk
  int32_t FACTORYLCDTYPE = 0;         // controller display: 0 with, 1 without
  int32_t FACTORYMENULANGUAGE = 0;    // controller menu language: 0 Chinese, 1 English
  float STARTOFFSETXR = 0;            // right-end correction range (whole number)
  float STARTOFFSETXL = 0;            // left-end correction range (whole number)
  float STARTOFFSETYR = 0;            // right-end correction value (whole number)
  float STARTOFFSETYL = 0;            // left-end correction value (whole number)
  std::string ARCHIVEPATH;      // folder a printed file moves to instead of being deleted (UTF-8);
                                // empty: deleted
  int32_t ARCHIVEDAYS = 0;      // days an archived copy is kept; 0 or less: for ever
  int32_t DUPLICATEDAYS = 0;    // days a printed file's content counts as printed before;
                                // 0 or less: not looked for
  bool HOLDDUPLICATES = false;  // a file printed before enters the queue held
  std::string LEFTOUTLAYERS;    // DXF layers never printed, comma-separated names
  float DRILLMARKMM = 0;        // diameter of a DXF drill-hole mark, mm
  bool SEWLINES = false;        // DXF pattern sew lines print
  std::string LISTEN;           // address:port the web page listens on; empty: no web page
  int32_t MAXUPLOADMB = 0;      // largest plot file taken by upload, MB (2^20 bytes)
  int32_t DELETEFILE = 0;       // 1: delete a plot file once printed

  // Reads every key of `iniPath` (defaults for what is missing) and computes the
  // derived fields. Every field is set even on failure; returns false only when the
  // file exists but cannot be read.
  bool Load(const std::filesystem::path& iniPath);
  // Writes every key to `iniPath`, keeping other keys and comments of the file. The file
  // is replaced atomically, and missing folders on the way are made (mode 0700); returns
  // false (old file untouched) when it cannot be written.
  bool Save(const std::filesystem::path& iniPath) const;
};

// An encoder resolution as the configuration takes it, steps per metre: 1005 or less is
// not believable and gives the default.
int32_t ResolutionOrDefault(int32_t stepsPerMetre);
// The Print_Line text of a head type; the name of no known head for any other value.
std::string_view HeadName(uint8_t headType);
// Carriage steps per plot unit at DPINumPerM.
float DotsPerUnit(const PrintConfig& config);
// Nozzle rows per plot unit from the head fields and EdLineSection; 0 when undefined.
float RowsPerUnit(const PrintConfig& config);
// EdLeftValue in carriage steps at DPINumPerM, truncated and kept within 0 … INT32_MAX.
int32_t StartOffsetDots(const PrintConfig& config);
// The correction remembered for the selected speed (UCSPEED 0, 1, 2); null for any other.
int32_t* SelectedSpeedCorrection(PrintConfig& config);
// With speed selection on, the correction remembered for the selected speed becomes the
// active one.
void TakeSelectedSpeedCorrection(PrintConfig& config);
// The resolution remembered for encoder type `encoder` (0 linear scale, 1 six-line disk,
// 3 four-line disk); null for any other.
int32_t* EncoderResolution(PrintConfig& config, int32_t encoder);
// EdStepB × JetPrintHead, saturated to 32 bits.
int32_t StepBaseAll(const PrintConfig& config);
// After an editor changed values: the cartridge count, line width, USB packet and pause,
// cleaning strength and scale lengths kept within what the print path can use (as a load
// keeps them), and the values derived from them brought up to date.
void KeepEditedValuesUsable(PrintConfig& config);
// FACTORYRASTERRATIO as configured: the raster ratio above bits 0-1, the encoder type in them.
int32_t FactoryRasterRatio(const PrintConfig& config);
// T / R for a pair of scale lengths; 1 when that is not a finite number above 0.
float ScaleRatio(float theoretical, float measured);

}  // namespace jetdesk
