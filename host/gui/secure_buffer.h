// A GtkEntryBuffer whose text lives in memory of its own: one mapping,
// locked against swapping where the system allows it, left out of core
// dumps, and wiped whenever text is deleted and when the buffer goes, as
// pinentry's GTK entry keeps a pass phrase. The entry that shows it never
// holds a copy; GTK's own buffer would keep the text in ordinary heap
// memory that is freed unwiped.
#pragma once

#include <gtk/gtk.h>

#include <cstddef>

G_BEGIN_DECLS

#define KWHOST_TYPE_SECURE_BUFFER (kwhost_secure_buffer_get_type())
G_DECLARE_FINAL_TYPE(KwhostSecureBuffer, kwhost_secure_buffer, KWHOST, SECURE_BUFFER, GtkEntryBuffer)

// A buffer that takes at most `maxBytes` bytes of UTF-8; a character that
// would not fit is refused.
GtkEntryBuffer* kwhost_secure_buffer_new(std::size_t maxBytes);

G_END_DECLS
