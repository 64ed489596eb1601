// A printer destination that sends each print run straight to a print queue: the run
// is rendered exactly as the PDF destination renders it, then handed to the print
// system as a PDF job titled "NORVELLA directory" or "NORVELLA labels", asking for the
// paper of the directory's pages or the roll of the labels.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "printers/PrinterPort.h"

namespace norvella {

// The queue a printer setting names: "cups:QUEUE" gives QUEUE, "cups:" the empty name
// of the default queue; any other setting names no queue.
std::optional<std::string> CupsQueueIn(const std::string& setting);

std::unique_ptr<PrinterPort> MakeCupsPort(const std::string& queue);

}  // namespace norvella
