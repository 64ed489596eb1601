// One PDF file handed to the print system as a job, through libcups's destination
// calls on its default connection (the server the user's client settings name). The
// queue name goes to the library as a destination name only, never through a shell.
#pragma once

#include <string>

namespace norvella {

struct PdfJob {
  std::string queue;  // empty: the user's default printer
  std::string title;  // the job's name, also its document's
  std::string media;  // the media option, see JobMedia
};

// Submits the PDF at `path` as an application/pdf job; throws Failure with the print
// system's own message when it refuses the queue, the job or the document.
void SubmitPdfJob(const PdfJob& job, const std::string& path);

// How failures name the queue: CUPS queue "Q", or the CUPS default queue.
std::string QueueDescription(const std::string& queue);

}  // namespace norvella
