#include "config/QuickSettingsForm.h"

#include <algorithm>

#include "config/SettingsDialogForm.h"
#include "platform/Numeric.h"
#include "platform/TextCodec.h"

namespace jetdesk {
namespace {

// Characters the print folder's box keeps.
constexpr size_t kWorkPathCharacters = 258;
constexpr int32_t kFewestLinePixels = 1;
constexpr int32_t kMostLinePixels = 10;

}  // namespace

FormValues FillQuickForm(PrintConfig& config) {
  TakeSelectedSpeedCorrection(config);
  const PrintConfig& c = config;
  FormValues form;
  for (size_t slot = 0; slot < kQuickCartridges.size(); ++slot) {
    form.SetText({0, kQuickCartridges[slot].positionBox},
                 IntegerText(c.JetPrintHeadValueX[2 * slot]));
  }
  form.SetText({0, kQuickPaperWidth}, RealText(c.MAXWIDTH, 1));
  form.SetText({0, kQuickLineWidth}, IntegerText(c.ELineWidth));
  form.SetText({0, kQuickWorkPath}, c.WORKPATH);
  form.SetText({0, kQuickStartPoint}, RealText(c.EdLeftValue, 0));
  form.SetText({0, kQuickCorrection}, IntegerText(c.EdLRCrcValue));
  return form;
}

std::vector<int> MovableCartridges(const PrintConfig& config, bool printing) {
  if (printing) return {};
  const int count = config.JetPrintHead;
  if (count < 1 || count > kMaxCartridges) return {};
  const auto fitted = [&config](int cartridge) {
    return config.JetPrintHeadOpenStatus[static_cast<size_t>(2 * (cartridge - 1))] == 1;
  };
  for (int first = 1; first <= kMaxCartridges + 1 - count; ++first) {
    std::vector<int> run;
    for (int k = first; k < first + count && fitted(k); ++k) run.push_back(k);
    if (static_cast<int>(run.size()) == count) return run;
  }
  return {};
}

bool QuickUsableWhilePrinting(int id) {
  return id == kQuickCorrection || id == kQuickApplyCorrection || id == kQuickDiscardAndExit;
}

void MoveCartridge(PrintConfig& config, int cartridge, int steps) {
  if (cartridge < 1 || cartridge > kMaxCartridges) return;
  const auto a = static_cast<size_t>(2 * (cartridge - 1));
  for (const size_t column : {a, a + 1}) {
    config.JetPrintHeadValueX[column] =
        TruncateToInt32(static_cast<double>(config.JetPrintHeadValueX[column]) + steps);
  }
}

void ReadBackQuickForm(const FormValues& form, PrintConfig& c,
                       const std::function<void()>& startPointTooSmall) {
  c.MAXWIDTH = form.Real({0, kQuickPaperWidth});
  c.ELineWidth = std::clamp(form.Integer({0, kQuickLineWidth}), kFewestLinePixels, kMostLinePixels);
  c.WORKPATH = Utf8Prefix(form.Text({0, kQuickWorkPath}), kWorkPathCharacters);
  TakeStartPoint(c, form.Real({0, kQuickStartPoint}), startPointTooSmall);
  TakeCorrectionValue(c, form.Text({0, kQuickCorrection}));
  KeepEditedValuesUsable(c);
}

}  // namespace jetdesk
