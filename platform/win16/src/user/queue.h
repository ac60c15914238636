// What the dialog manager's modal loop needs of the message queue beyond the
// Windows calls.
#pragma once

namespace win16::detail {

enum class Wait { No, UntilSomethingHappens };

// Looks at the queue's outside sources, the UI input and the ended child
// tasks, once, or sleeps until one of them has something. What they have
// turns into posted messages (or acts at once, for input that a backend
// hands to the DialogDriver).
void ServiceSources(Wait wait);
bool QueueHasMessages();
// An empty queue, no quit pending.
void ResetQueue();

}  // namespace win16::detail
