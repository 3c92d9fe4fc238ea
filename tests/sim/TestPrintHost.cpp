#include "sim/TestPrintHost.h"

namespace jetdesk::test {

TestPrintHost::TestPrintHost(COrvixD4ServerDoc& doc, UsbTransport& usb, Clock& clock)
    : link(usb, clock, texts, quit), doc_(doc), usb_(usb), clock_(clock) {}

void TestPrintHost::FinishPrintingEntry(bool allBandsPrinted) {
  finished_ = true;
  allPrinted_ = allBandsPrinted;
}

HostOutcome TestPrintHost::RunJob() {
  HostOutcome outcome;
  if (!link.WaitForDevice(kLinkLostAfterMs)) {
    outcome.failure = "no plotter";
    return outcome;
  }
  PrintThread thread(doc_, link, usb_, clock_, texts, prompt, *this);
  link.HandOverJob();
  const bool ran = thread.RunPrintJob();
  outcome.completed = ran && finished_ && !abandoned_;
  outcome.controllerEnded = finished_ && !allPrinted_;
  outcome.framesSent = thread.framesSent;
  if (!outcome.completed) {
    outcome.failure = prompt.messages.empty() ? "the job did not complete" : prompt.messages.back();
  }
  return outcome;
}

}  // namespace jetdesk::test
