/*
 * Keeps an entry's text in one fixed mapping of its own, which can be locked, left out of core
 * dumps and wiped. The constructor sizes the mapping for the text's limit, and the class gives GTK
 * functions that read and edit the text in place. Lengths are kept both in characters, which GTK
 * counts in, and in bytes, which memory is moved by. Finalizing wipes and unmaps the whole
 * mapping.
 */
#include "secure_buffer.h"

#include <algorithm>
#include <cstring>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

struct _KwhostSecureBuffer {
    GtkEntryBuffer parent;
    char* text;            // NUL-terminated UTF-8 in the mapping
    std::size_t mapped;    // bytes of the mapping
    std::size_t maxBytes;  // the text's limit
    std::size_t bytes;     // the text's length
    guint characters;
};

G_DEFINE_TYPE(KwhostSecureBuffer, kwhost_secure_buffer, GTK_TYPE_ENTRY_BUFFER)

namespace {

const gchar* GetText(GtkEntryBuffer* buffer, gsize* bytes)
{
    auto* self = KWHOST_SECURE_BUFFER(buffer);
    if (bytes != nullptr)
        *bytes = self->bytes;
    return self->text;
}

guint GetLength(GtkEntryBuffer* buffer)
{
    return KWHOST_SECURE_BUFFER(buffer)->characters;
}

guint InsertText(GtkEntryBuffer* buffer, guint position, const gchar* characters, guint count)
{
    auto* self = KWHOST_SECURE_BUFFER(buffer);
    const std::size_t length = static_cast<std::size_t>(g_utf8_offset_to_pointer(characters, count) - characters);
    // Text that does not fit is refused whole, never cut: with maxBytes 10 and 9 bytes held, a
    // letter of two bytes changes nothing.
    if (self->bytes + length > self->maxBytes) {
        gdk_display_beep(gdk_display_get_default());
        return 0;
    }
    char* at = g_utf8_offset_to_pointer(self->text, position);
    // Makes the gap before the copy fills it; the + 1 takes the NUL along. Inserting at 1 in "abc"
    // moves 3 - 1 + 1 = 3 bytes.
    std::memmove(at + length, at, self->bytes - static_cast<std::size_t>(at - self->text) + 1);
    std::memcpy(at, characters, length);
    self->bytes += length;
    self->characters += count;
    // Sent once text and counts agree, as a handler may read the buffer.
    gtk_entry_buffer_emit_inserted_text(buffer, position, characters, count);
    return count;
}

guint DeleteText(GtkEntryBuffer* buffer, guint position, guint count)
{
    auto* self = KWHOST_SECURE_BUFFER(buffer);
    if (position > self->characters)
        return 0;
    // Limits the count to what is left, without a sum that could overflow.
    count = std::min(count, self->characters - position);
    char* start = g_utf8_offset_to_pointer(self->text, position);
    char* end = g_utf8_offset_to_pointer(start, count);
    const std::size_t gone = static_cast<std::size_t>(end - start);
    // Deleting 2 at 1 from "abcdef" moves "def" and the NUL, 6 - 3 + 1 = 4 bytes.
    std::memmove(start, end, self->bytes - static_cast<std::size_t>(end - self->text) + 1);
    self->bytes -= gone;
    self->characters -= count;
    // What moved down leaves its old bytes behind the end: wiped.
    explicit_bzero(self->text + self->bytes + 1, gone);
    gtk_entry_buffer_emit_deleted_text(buffer, position, count);
    return count;
}

void Finalize(GObject* object)
{
    auto* self = KWHOST_SECURE_BUFFER(object);
    // Null when the constructor got no mapping.
    if (self->text != nullptr) {
        explicit_bzero(self->text, self->mapped);
        munlock(self->text, self->mapped);
        munmap(self->text, self->mapped);
        self->text = nullptr;
    }
    G_OBJECT_CLASS(kwhost_secure_buffer_parent_class)->finalize(object);
}

}  // namespace

static void kwhost_secure_buffer_class_init(KwhostSecureBufferClass* klass)
{
    GtkEntryBufferClass* buffer = GTK_ENTRY_BUFFER_CLASS(klass);
    buffer->get_text = GetText;
    buffer->get_length = GetLength;
    buffer->insert_text = InsertText;
    buffer->delete_text = DeleteText;
    G_OBJECT_CLASS(klass)->finalize = Finalize;
}

static void kwhost_secure_buffer_init(KwhostSecureBuffer* self)
{
    self->text = nullptr;
    self->mapped = 0;
    self->maxBytes = 0;
    self->bytes = 0;
    self->characters = 0;
}

GtkEntryBuffer* kwhost_secure_buffer_new(std::size_t maxBytes)
{
    auto* self = KWHOST_SECURE_BUFFER(g_object_new(KWHOST_TYPE_SECURE_BUFFER, nullptr));
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // Room for the text and its NUL, rounded up to whole pages: with pages of 4096, a limit of
    // 4095 takes one and 4096 takes two.
    const std::size_t mapped = (maxBytes + 1 + page - 1) / page * page;
    void* memory = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        g_object_unref(self);
        return nullptr;
    }
    // Locking may be refused (RLIMIT_MEMLOCK): the text is still wiped.
    (void)mlock(memory, mapped);
    (void)madvise(memory, mapped, MADV_DONTDUMP);
    self->text = static_cast<char*>(memory);
    self->text[0] = '\0';
    self->mapped = mapped;
    self->maxBytes = maxBytes;
    return GTK_ENTRY_BUFFER(self);
}
