// One PDF file handed to the print system as a job, through libcups's destination
// calls on a connection to the server the user's client settings name. The queue name
// goes to the library as a destination name only, never through a shell.
#pragma once

#include <functional>
#include <string>

namespace norvella {

struct PdfJob {
  std::string queue;   // empty: the user's default printer
  std::string title;   // the job's name, also its document's
  std::string media;   // the media option, see JobMedia
  int patience = 120;  // seconds the submission may take before it is given up
};

// Submits the PDF at `path` as an application/pdf job; throws Failure with the print
// system's own message when it refuses the queue, the job or the document, or when the
// server cannot be reached or has not taken the job within its patience; throws
// Terminated when the ending signal comes while it waits. `whileWaiting` runs every
// tenth of a second while the submission goes on; whatever it throws stops the
// submission (its job is not made, or is left to the server to drop half-sent).
// Returns the number the print system gave the job.
int SubmitPdfJob(const PdfJob& job, const std::string& path,
                 const std::function<void()>& whileWaiting = nullptr);

// How failures name the queue: CUPS queue "Q", or the CUPS default queue.
std::string QueueDescription(const std::string& queue);

}  // namespace norvella
