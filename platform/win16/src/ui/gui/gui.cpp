// The gui backend: the layer's dialogs, message boxes and busy state as
// windows on the desktop, with GTK 3.
//
// The window manager of the layer owns every window, control, text, focus
// and selection; this backend shows that state (gui_dialog.h) and hands the
// user's keys and clicks back to the dialog manager as posted messages, as
// the tty does. It never runs a loop of its own: the layer's message loop
// waits on GTK's main context (its descriptors and its next timeout) beside
// its own sources and dispatches it when it is due, so a waiting dialog
// costs no CPU.
//
// While a job runs (the hourglass), every window of the task shows the busy
// cursor and a small window "PGP is running ..." offers Stop, which ends the
// run as a quit request (Ctrl-C in the terminal) does.
//
// A display that goes away (the X server ends) cannot be shown on any more:
// the run is stopped as by Stop, and what is left to show goes the headless
// way, so the host ends with a failure and its files cleaned up instead of
// being ended by the toolkit on the spot.
#include "ui/backend.h"
#include "ui/gui/gui_box.h"
#include "ui/gui/gui_dialog.h"
#include "ui/gui/gui_text.h"
#include "ui/gui/gui_units.h"
#include "ui/plugin/plugin_layer.h"
#include "ui/plugin/shown_text.h"
#include "win16/quit.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <poll.h>
#include <string>

namespace win16::detail::gui {

namespace {

constexpr char kBusyText[] = "PGP is running ...";

constexpr char kStyleSheet[] = ".win16-dialog, .win16-dialog * { font: 8pt Sans; }\n"
                               // Controls keep their template size: no padding or minimum of the theme
                               // may grow a button past it.
                               ".win16-template button { padding: 0 4px; min-height: 0; min-width: 0; }\n"
                               // The default push button wears the heavier border, as in Windows.
                               ".win16-template button.default { border: 2px solid @theme_fg_color; }\n";

bool g_displayLost = false;

int OnDisplayLost(Display* /*display*/)
{
    if (!g_displayLost) {
        g_displayLost = true;
        std::fprintf(stderr, "%s: the display has gone away; the run is stopped\n", program_invocation_short_name);
        RequestQuit();
    }
    return 0;
}

}  // namespace

bool DisplayLost()
{
    return g_displayLost;
}

namespace {

// Returning keeps the process: the host ends as after a stop.
void OnDisplayLostExit(Display* /*display*/, void* /*data*/)
{
}

class GuiBackend final : public UiBackend {
public:
    explicit GuiBackend(GdkDisplay* display) : m_display(display)
    {
        g_main_context_acquire(g_main_context_default());
        GtkCssProvider* css = gtk_css_provider_new();
        gtk_css_provider_load_from_data(css, kStyleSheet, -1, nullptr);
        gtk_style_context_add_provider_for_screen(gdk_display_get_default_screen(display), GTK_STYLE_PROVIDER(css),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_unref(css);
        GtkWidget* probe = gtk_label_new("");
        g_object_ref_sink(probe);
        m_units = MeasureBaseUnits(probe);
        g_object_unref(probe);
        // The templates become pixels of this font, and CentreWindow,
        // GetSystemMetrics and GetWindowRect see the real screen and windows.
        view::SetDialogBaseUnits(m_units);
        GdkRectangle screen{0, 0, 0, 0};
        if (GdkMonitor* monitor = gdk_display_get_primary_monitor(display))
            gdk_monitor_get_geometry(monitor, &screen);
        else if (GdkMonitor* first = gdk_display_get_monitor(display, 0))
            gdk_monitor_get_geometry(first, &screen);
        if (screen.width > 0 && screen.height > 0)
            view::SetScreenSize(screen.width, screen.height);
        if (GDK_IS_X11_DISPLAY(display)) {
            XSetIOErrorHandler(OnDisplayLost);
            XSetIOErrorExitHandler(GDK_DISPLAY_XDISPLAY(display), OnDisplayLostExit, nullptr);
        }
    }

    ~GuiBackend() override
    {
        if (g_displayLost) {
            // Nothing may talk to the display any more, not even to destroy.
            for (auto& [dialog, window] : m_windows)
                window->Abandon();
            m_busyWindow = nullptr;
        }
        if (m_busyWindow != nullptr)
            gtk_widget_destroy(m_busyWindow);
    }

    int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT style) override
    {
        if (g_displayLost)
            return m_headless->ShowMessageBox(owner, text, caption, style);
        Sync();
        MessageBoxWindow box(OwnerWindow(owner), text, caption, style);
        while (box.Answer() == 0) {
            MSG quit;
            // A stop, or the display gone: the box cannot wait any longer.
            if (g_displayLost || PeekMessage(&quit, 0, WM_QUIT, WM_QUIT, PM_NOREMOVE))
                return box.Dismissal();
            view::WaitForSources();
        }
        return box.Answer();
    }

    void Beep(UINT /*type*/) override
    {
        if (!g_displayLost)
            gdk_display_beep(m_display);
    }

    void DialogShown(HWND dialog) override
    {
        // The window system's activation of the dialog gives the first tab
        // stop the focus when none of its controls has it.
        view::FocusFirstTabStop(dialog);
        Sync();
    }

    void DialogIdle(HWND dialog) override
    {
        if (g_displayLost) {
            m_headless->DialogIdle(dialog);
            return;
        }
        Sync();
    }

    void Changed() override { Sync(); }

    void Busy(bool busy) override
    {
        if (busy == m_busy)
            return;
        m_busy = busy;
        if (g_displayLost)
            return;
        if (busy)
            ShowBusyWindow();
        else if (m_busyWindow != nullptr) {
            gtk_widget_destroy(m_busyWindow);
            m_busyWindow = nullptr;
        }
        for (const auto& [dialog, window] : m_windows)
            SetBusyCursor(GTK_WIDGET(window->Window()));
        Sync();
    }

    void PrepareInputWait(std::vector<pollfd>& descriptors, int& timeoutMs) override
    {
        m_prepared = false;
        if (g_displayLost)
            return;
        GMainContext* context = g_main_context_default();
        if (g_main_context_prepare(context, &m_priority))
            timeoutMs = 0;
        int contextTimeout = -1;
        for (;;) {
            const int count = g_main_context_query(context, m_priority, &contextTimeout, m_polled.data(),
                                                   static_cast<gint>(m_polled.size()));
            if (static_cast<std::size_t>(count) <= m_polled.size()) {
                m_polledCount = static_cast<std::size_t>(count);
                break;
            }
            m_polled.resize(static_cast<std::size_t>(count));
        }
        for (std::size_t i = 0; i < m_polledCount; ++i)
            descriptors.push_back({m_polled[i].fd, static_cast<short>(m_polled[i].events), 0});
        if (contextTimeout >= 0 && (timeoutMs < 0 || contextTimeout < timeoutMs))
            timeoutMs = contextTimeout;
        m_prepared = true;
    }

    void TakeInput(const pollfd* descriptors, std::size_t count) override
    {
        if (!m_prepared)
            return;
        m_prepared = false;
        for (std::size_t i = 0; i < m_polledCount && i < count; ++i)
            m_polled[i].revents = static_cast<gushort>(descriptors[i].revents);
        GMainContext* context = g_main_context_default();
        if (g_main_context_check(context, m_priority, m_polled.data(), static_cast<gint>(m_polledCount)) &&
            !g_displayLost)
            g_main_context_dispatch(context);
    }

private:
    // The windows match the running dialogs: one for each, the active one
    // (the last opened) taking the keys, the others under it.
    void Sync()
    {
        if (g_displayLost)
            return;
        std::vector<view::DialogView> dialogs = view::OpenDialogs();
        std::erase_if(dialogs, [](const view::DialogView& dialog) { return !dialog.running; });
        std::erase_if(m_windows, [&](const auto& entry) {
            return std::none_of(dialogs.begin(), dialogs.end(),
                                [&](const view::DialogView& dialog) { return dialog.dialog == entry.first; });
        });
        GtkWindow* owner = nullptr;
        for (std::size_t i = 0; i < dialogs.size(); ++i) {
            const bool active = i + 1 == dialogs.size() && dialogs[i].enabled;
            auto at = m_windows.find(dialogs[i].dialog);
            if (at == m_windows.end()) {
                at = m_windows.emplace(dialogs[i].dialog, std::make_unique<DialogWindow>(dialogs[i], owner)).first;
                SetBusyCursor(GTK_WIDGET(at->second->Window()));
            }
            at->second->Update(dialogs[i], active);
            owner = at->second->Window();
        }
    }

    void SetBusyCursor(GtkWidget* window)
    {
        GdkWindow* surface = gtk_widget_get_window(window);
        if (surface == nullptr)
            return;
        GdkCursor* cursor = m_busy ? gdk_cursor_new_from_name(m_display, "wait") : nullptr;
        gdk_window_set_cursor(surface, cursor);
        if (cursor != nullptr)
            g_object_unref(cursor);
    }

    // The window of the dialog that `owner` is or belongs to; none for the
    // host's own window, which is no window of this backend.
    GtkWindow* OwnerWindow(HWND owner) const
    {
        for (const auto& [dialog, window] : m_windows)
            if (owner != 0 && (owner == dialog || view::IsWithin(dialog, owner)))
                return window->Window();
        return nullptr;
    }

    void ShowBusyWindow()
    {
        m_busyWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWindow* window = GTK_WINDOW(m_busyWindow);
        gtk_style_context_add_class(gtk_widget_get_style_context(m_busyWindow), kDialogStyleClass);
        gtk_window_set_title(window, "PGP");
        gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
        gtk_window_set_resizable(window, FALSE);
        gtk_window_set_deletable(window, FALSE);
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, PixelsY(m_units, 4));
        gtk_container_set_border_width(GTK_CONTAINER(box), static_cast<guint>(PixelsX(m_units, 7)));
        gtk_box_pack_start(GTK_BOX(box), gtk_label_new(kBusyText), FALSE, FALSE, 0);
        GtkWidget* stop = gtk_button_new_with_mnemonic("_Stop");
        gtk_widget_set_size_request(stop, PixelsX(m_units, 40), PixelsY(m_units, 14));
        gtk_widget_set_halign(stop, GTK_ALIGN_CENTER);
        g_signal_connect(stop, "clicked", G_CALLBACK(+[](GtkButton*, gpointer) { RequestQuit(); }), nullptr);
        gtk_box_pack_start(GTK_BOX(box), stop, FALSE, FALSE, 0);
        gtk_container_add(GTK_CONTAINER(m_busyWindow), box);
        gtk_widget_show_all(m_busyWindow);
        gtk_window_present(window);
    }

    GdkDisplay* m_display;
    view::BaseUnits m_units;
    std::map<HWND, std::unique_ptr<DialogWindow>> m_windows;
    GtkWidget* m_busyWindow = nullptr;
    bool m_busy = false;
    std::unique_ptr<UiBackend> m_headless = MakeHeadlessBackend();
    // The main context's part of the current wait.
    std::vector<GPollFD> m_polled = std::vector<GPollFD>(8);
    std::size_t m_polledCount = 0;
    gint m_priority = 0;
    bool m_prepared = false;
};

std::string DisplayName()
{
    if (const char* name = std::getenv("WAYLAND_DISPLAY"); name != nullptr && *name != '\0')
        return std::string("WAYLAND_DISPLAY=") + ShownText(name);
    if (const char* name = std::getenv("DISPLAY"); name != nullptr && *name != '\0')
        return std::string("DISPLAY=") + ShownText(name);
    return {};
}

}  // namespace

}  // namespace win16::detail::gui

namespace win16::detail {

std::unique_ptr<UiBackend> MakeDesktopBackend(std::string& failure)
{
    const std::string display = gui::DisplayName();
    if (display.empty()) {
        failure = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return nullptr;
    }
    if (g_get_prgname() == nullptr)
        g_set_prgname(program_invocation_short_name);
    if (!gtk_init_check(nullptr, nullptr) || gdk_display_get_default() == nullptr) {
        failure = "cannot open the display (" + display + ")";
        return nullptr;
    }
    return std::make_unique<gui::GuiBackend>(gdk_display_get_default());
}

}  // namespace win16::detail

extern "C" __attribute__((visibility("default"))) win16::detail::UiBackend*
Win16MakeGuiBackend(int version, const win16::detail::UiLayerCalls* layer, char* failure)
{
    std::string why = "the desktop UI belongs to another build of the layer";
    win16::detail::UiBackend* backend = nullptr;
    if (win16::detail::AcceptLayer(version, layer))
        backend = win16::detail::MakeDesktopBackend(why).release();
    if (backend == nullptr)
        std::snprintf(failure, win16::detail::kFailureSize, "%s", why.c_str());
    return backend;
}
