#pragma once
// SIGTERM and SIGINT (a logout, a service manager, Ctrl+C) delivered to the event loop:
// the handler only writes a byte to a pipe, and the loop reads it and says so.

#include <QObject>

class QSocketNotifier;

namespace jetdesk {

class StopSignals final : public QObject {
  Q_OBJECT

 public:
  explicit StopSignals(QObject* parent = nullptr);
  ~StopSignals() override;
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 Q_SIGNALS:
  // A stop signal arrived.
  void stopRequested();

 private:
  QSocketNotifier* notifier_ = nullptr;  // watches the pipe's reading end
};

}  // namespace jetdesk
