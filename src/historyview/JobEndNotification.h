#pragma once
// The desktop notification that tells a job ended: the result as its headline, the print
// service's line about the job (which names the file) below.

#include "notify/DesktopNotify.h"
#include "queue/JobEndReport.h"

namespace jetdesk {

// "打印完成", or "打印未完成：" and the result in ResultWords, over `job`'s line for people;
// an error unless the job completed.
DesktopNotification JobEndNotification(const EndedJob& job);

}  // namespace jetdesk
