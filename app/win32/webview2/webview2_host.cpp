#include "app/win32/webview2/webview2_host.h"

#include "app/win32/webview2/com_object.h"
#include "app/win32/webview2/once_responder.h"
#include "app/win32/webview2/web_host_text.h"
#include "platform/base/win32/handle.h"
#include "platform/base/win32/utf16.h"
#include "platform/os/win32/own_variables.h"

#include <WebView2.h>
#include <shlwapi.h>
#include <windows.h>

#include <fmt/format.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kovra::app {

namespace {

using platform::to_utf16;

// The colour WebView2 paints before the page has painted, read by the browser as it starts.
constexpr std::string_view kBackgroundVariable = "WEBVIEW2_DEFAULT_BACKGROUND_COLOR";

// How long close() waits for the browser process to write the profile and end.
constexpr std::chrono::milliseconds browser_exit_bound{5000};

COREWEBVIEW2_COLOR view_color(COLORREF color) {
  return {.A = 255, .R = GetRValue(color), .G = GetGValue(color), .B = GetBValue(color)};
}

// The answer to one request, built on the window's thread.
void answer_request(ICoreWebView2Environment* environment,
                    ICoreWebView2WebResourceRequestedEventArgs* args,
                    ICoreWebView2Deferral* deferral, WebResponse response);

// A request whose answer is awaited, with the objects WebView2 gave for it.
struct PendingRequest {
  ComPtr<ICoreWebView2Environment> environment;
  ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args;
  ComPtr<ICoreWebView2Deferral> deferral;
};

// What the event handlers reach: the shell's callbacks, the job carrier and the requests awaiting
// their answers. The handlers hold it, not the host, so that an event raised while the host goes
// away finds it still there.
struct Context {
  WebHostEvents events;
  std::function<void(std::function<void()>)> post;
  // On the window's thread only: WebView2's objects are made, used and released there alone. An
  // answer given elsewhere reaches its request by number, holding none of them.
  std::map<std::uint64_t, PendingRequest> pending;
  std::uint64_t last_request = 0;

  void answer(std::uint64_t request, WebResponse response) {
    const auto found = pending.find(request);
    if (found == pending.end())
      return;
    const PendingRequest taken = std::move(found->second);
    pending.erase(found);
    answer_request(taken.environment.get(), taken.args.get(), taken.deferral.get(),
                   std::move(response));
  }
  // Before the view closes: a deferral left open would keep the request, and its objects, until
  // an answer from another thread came too late to reach the view.
  void answer_all_pending() {
    while (!pending.empty())
      answer(pending.begin()->first, WebResponse{});
  }
};
using ContextRef = std::shared_ptr<Context>;

template <typename Interface>
ComPtr<Interface> handler(const IID& iid, typename ComHandler<Interface>::Function function) {
  return ComHandler<Interface>::make(iid, std::move(function));
}

WebPermission permission_of(COREWEBVIEW2_PERMISSION_KIND kind) {
  switch (kind) {
    case COREWEBVIEW2_PERMISSION_KIND_MICROPHONE:
      return WebPermission::Microphone;
    case COREWEBVIEW2_PERMISSION_KIND_CAMERA:
      return WebPermission::Camera;
    default:
      return WebPermission::Other;
  }
}

WebProcessFailure process_failure(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  using Kind = WebProcessFailure::Kind;
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      return {Kind::BrowserExited, "the web view's browser process ended"};
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
      return {Kind::RendererExited, "the page's renderer process ended"};
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
      return {Kind::RendererUnresponsive, "the page's renderer process stopped responding"};
    case COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED:
      return {Kind::Other, "a frame's renderer process ended"};
    case COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED:
      return {Kind::Other, "the web view's GPU process ended"};
    default:
      return {Kind::Other,
              fmt::format("a process of the web view ended (kind {})", static_cast<int>(kind))};
  }
}

void answer_request(ICoreWebView2Environment* environment,
                    ICoreWebView2WebResourceRequestedEventArgs* args,
                    ICoreWebView2Deferral* deferral, WebResponse response) {
  if (response.body.size() > UINT_MAX)
    response =
        WebResponse{.status = 500, .reason = "Internal Server Error", .headers = {}, .body = {}};
  ComPtr<IStream> body(::SHCreateMemStream(reinterpret_cast<const BYTE*>(response.body.data()),
                                           static_cast<UINT>(response.body.size())));
  const std::wstring reason = to_utf16(response.reason);
  const std::wstring headers = to_utf16(header_block(response.headers));
  ComPtr<ICoreWebView2WebResourceResponse> made;
  if (body && SUCCEEDED(environment->CreateWebResourceResponse(
                  body.get(), response.status, reason.c_str(), headers.c_str(), made.put())))
    args->put_Response(made.get());
  deferral->Complete();
}

// The page's requests to the served hosts, each answered once through the shell's taker (404
// without one).
ComPtr<ICoreWebView2WebResourceRequestedEventHandler> request_handler(
    const ContextRef& context, ComPtr<ICoreWebView2Environment> environment) {
  return handler<ICoreWebView2WebResourceRequestedEventHandler>(
      IID_ICoreWebView2WebResourceRequestedEventHandler,
      [context, environment](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
        ComPtr<ICoreWebView2WebResourceRequest> request;
        if (FAILED(args->get_Request(request.put())))
          return S_OK;
        LPWSTR uri = nullptr;
        LPWSTR method = nullptr;
        request->get_Uri(&uri);
        request->get_Method(&method);
        WebRequest web_request{.uri = take_text(uri), .method = take_text(method)};
        ComPtr<ICoreWebView2Deferral> deferral;
        if (const HRESULT result = args->GetDeferral(deferral.put()); FAILED(result))
          return result;
        const std::uint64_t number = ++context->last_request;
        context->pending.emplace(
            number,
            PendingRequest{.environment = environment,
                           .args = ComPtr<ICoreWebView2WebResourceRequestedEventArgs>::retain(args),
                           .deferral = deferral});
        auto answer = [weak = std::weak_ptr<Context>(context), number](WebResponse response) {
          if (const auto held = weak.lock())
            held->answer(number, std::move(response));
        };
        auto responder = std::make_shared<OnceResponder>(context->post, std::move(answer));
        // Without a taker the responder, dropped, answers 404.
        if (context->events.request)
          context->events.request(std::move(web_request), std::move(responder));
        return S_OK;
      });
}

// The page's text messages to the shell, with the document that sent them.
ComPtr<ICoreWebView2WebMessageReceivedEventHandler> message_handler(const ContextRef& context) {
  return handler<ICoreWebView2WebMessageReceivedEventHandler>(
      IID_ICoreWebView2WebMessageReceivedEventHandler,
      [context](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
        LPWSTR text = nullptr;
        // A message that is not a text is dropped.
        if (FAILED(args->TryGetWebMessageAsString(&text)))
          return S_OK;
        const std::string body = take_text(text);
        LPWSTR source = nullptr;
        args->get_Source(&source);
        const std::string from = take_text(source);
        if (context->events.message)
          context->events.message(from, body);
        return S_OK;
      });
}

class Webview2Host final : public WebHost {
 public:
  Webview2Host(ComPtr<ICoreWebView2Environment> environment,
               ComPtr<ICoreWebView2Controller> controller, ComPtr<ICoreWebView2> view,
               ContextRef context)
      : environment_(std::move(environment)),
        controller_(std::move(controller)),
        view_(std::move(view)),
        context_(std::move(context)) {}
  Webview2Host(const Webview2Host&) = delete;
  Webview2Host& operator=(const Webview2Host&) = delete;
  ~Webview2Host() override { close(); }

  // Sets the view up and connects its events; the first failure.
  [[nodiscard]] std::optional<WebHostFailure> start(const WebHostOptions& options);

  void navigate(const std::string& uri) override {
    if (view_)
      view_->Navigate(to_utf16(uri).c_str());
  }
  void reload() override {
    if (view_)
      view_->Reload();
  }
  void add_document_script(const std::string& script) override {
    if (!view_)
      return;
    const auto added = handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
        IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
        [](HRESULT, LPCWSTR) { return S_OK; });
    view_->AddScriptToExecuteOnDocumentCreated(to_utf16(script).c_str(), added.get());
  }
  void post_text(const std::string& text) override {
    if (view_)
      view_->PostWebMessageAsString(to_utf16(text).c_str());
  }
  [[nodiscard]] std::string source() const override {
    LPWSTR source = nullptr;
    if (!view_ || FAILED(view_->get_Source(&source)))
      return {};
    return take_text(source);
  }
  void set_bounds(const RECT& bounds) override {
    if (controller_)
      controller_->put_Bounds(bounds);
  }
  void set_visible(bool visible) override {
    if (controller_)
      controller_->put_IsVisible(visible ? TRUE : FALSE);
  }
  void focus() override {
    if (controller_)
      controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  }
  void parent_moved() override {
    if (controller_)
      controller_->NotifyParentWindowPositionChanged();
  }
  void close() override;

 private:
  using Remove = HRESULT (ICoreWebView2::*)(EventRegistrationToken);

  // Adds an event handler, and the way to remove it at close.
  template <typename Handler>
  [[nodiscard]] HRESULT add(HRESULT (ICoreWebView2::*add)(Handler*, EventRegistrationToken*),
                            Remove remove, const ComPtr<Handler>& handler) {
    EventRegistrationToken token{};
    const HRESULT result = (view_.get()->*add)(handler.get(), &token);
    if (SUCCEEDED(result))
      added_.emplace_back(remove, token);
    return result;
  }

  [[nodiscard]] HRESULT configure(const WebHostOptions& options);
  [[nodiscard]] HRESULT connect(const WebHostOptions& options);

  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> view_;
  ContextRef context_;
  std::vector<std::pair<Remove, EventRegistrationToken>> added_;
  std::optional<EventRegistrationToken> accelerator_keys_;
};

std::optional<WebHostFailure> Webview2Host::start(const WebHostOptions& options) {
  if (const HRESULT result = configure(options); FAILED(result))
    return creation_failure("the web view's settings could not be set", result);
  if (const HRESULT result = connect(options); FAILED(result))
    return creation_failure("the web view's events could not be connected", result);
  return std::nullopt;
}

// Nothing of the browser's own around the page: no context menu, developer tools, zoom, status
// bar, script dialogs or host objects, no keys of the browser's own (reload, print, find, history),
// no pinch zoom or swipe through the history, and no files dropped in to navigate to. The page's
// own keys (text editing, Escape, Enter, Tab, F11) still reach it.
HRESULT Webview2Host::configure(const WebHostOptions& options) {
  ComPtr<ICoreWebView2Settings> settings;
  HRESULT result = view_->get_Settings(settings.put());
  if (FAILED(result))
    return result;
  for (const auto& put : {&ICoreWebView2Settings::put_AreDefaultContextMenusEnabled,
                          &ICoreWebView2Settings::put_AreDevToolsEnabled,
                          &ICoreWebView2Settings::put_IsZoomControlEnabled,
                          &ICoreWebView2Settings::put_IsStatusBarEnabled,
                          &ICoreWebView2Settings::put_AreDefaultScriptDialogsEnabled,
                          &ICoreWebView2Settings::put_AreHostObjectsAllowed}) {
    result = (settings.get()->*put)(FALSE);
    if (FAILED(result))
      return result;
  }
  if (const auto keys = settings.query<ICoreWebView2Settings3>(IID_ICoreWebView2Settings3)) {
    result = keys->put_AreBrowserAcceleratorKeysEnabled(FALSE);
  } else {
    // A runtime without the setting is told key by key.
    const auto pressed = handler<ICoreWebView2AcceleratorKeyPressedEventHandler>(
        IID_ICoreWebView2AcceleratorKeyPressedEventHandler,
        [](ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
          COREWEBVIEW2_KEY_EVENT_KIND kind = COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP;
          UINT key = 0;
          args->get_KeyEventKind(&kind);
          args->get_VirtualKey(&key);
          const bool down = kind == COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN ||
                            kind == COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN;
          const auto held = [](int modifier) { return (::GetKeyState(modifier) & 0x8000) != 0; };
          if (down && browser_key(key, {.control = held(VK_CONTROL),
                                        .alt = held(VK_MENU),
                                        .shift = held(VK_SHIFT)}))
            args->put_Handled(TRUE);
          return S_OK;
        });
    EventRegistrationToken token{};
    result = controller_->add_AcceleratorKeyPressed(pressed.get(), &token);
    if (SUCCEEDED(result))
      accelerator_keys_ = token;
  }
  if (FAILED(result))
    return result;
  // A runtime older than these settings keeps both gestures: it has no other way to turn them
  // off than the browser's own command-line switches.
  if (const auto pinch = settings.query<ICoreWebView2Settings5>(IID_ICoreWebView2Settings5)) {
    result = pinch->put_IsPinchZoomEnabled(FALSE);
    if (FAILED(result))
      return result;
  }
  if (const auto swipe = settings.query<ICoreWebView2Settings6>(IID_ICoreWebView2Settings6)) {
    result = swipe->put_IsSwipeNavigationEnabled(FALSE);
    if (FAILED(result))
      return result;
  }
  if (const auto controller =
          controller_.query<ICoreWebView2Controller2>(IID_ICoreWebView2Controller2)) {
    result = controller->put_DefaultBackgroundColor(view_color(options.background));
    if (FAILED(result))
      return result;
  }
  // Runtimes older than the interface take no drop of files at all from outside the view.
  if (const auto controller =
          controller_.query<ICoreWebView2Controller4>(IID_ICoreWebView2Controller4)) {
    result = controller->put_AllowExternalDrop(FALSE);
    if (FAILED(result))
      return result;
  }
  RECT bounds{};
  if (options.parent != nullptr && ::GetClientRect(options.parent, &bounds) != FALSE)
    controller_->put_Bounds(bounds);
  return S_OK;
}

HRESULT Webview2Host::connect(const WebHostOptions& options) {
  const ContextRef& context = context_;
  for (const std::string& host : options.served_hosts) {
    const HRESULT result = view_->AddWebResourceRequestedFilter(
        to_utf16(served_host_filter(host)).c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    if (FAILED(result))
      return result;
  }

  const auto requested = request_handler(context, environment_);
  const auto message = message_handler(context);

  // Every decision defaults to the refusal where the shell gives none.
  const auto navigation = handler<ICoreWebView2NavigationStartingEventHandler>(
      IID_ICoreWebView2NavigationStartingEventHandler,
      [context](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
        LPWSTR uri = nullptr;
        args->get_Uri(&uri);
        const std::string address = take_text(uri);
        const bool go_on = context->events.navigation && context->events.navigation(address);
        if (!go_on)
          args->put_Cancel(TRUE);
        return S_OK;
      });

  const auto new_window = handler<ICoreWebView2NewWindowRequestedEventHandler>(
      IID_ICoreWebView2NewWindowRequestedEventHandler,
      [context](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
        // Handled without a window of ours: the document's window.open gets null.
        args->put_Handled(TRUE);
        LPWSTR uri = nullptr;
        args->get_Uri(&uri);
        const std::string address = take_text(uri);
        if (context->events.new_window)
          context->events.new_window(address);
        return S_OK;
      });

  const auto permission = handler<ICoreWebView2PermissionRequestedEventHandler>(
      IID_ICoreWebView2PermissionRequestedEventHandler,
      [context](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
        COREWEBVIEW2_PERMISSION_KIND kind = COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION;
        args->get_PermissionKind(&kind);
        LPWSTR uri = nullptr;
        args->get_Uri(&uri);
        const std::string origin = origin_of(take_text(uri));
        const bool granted =
            context->events.permission && context->events.permission(permission_of(kind), origin);
        args->put_State(granted ? COREWEBVIEW2_PERMISSION_STATE_ALLOW
                                : COREWEBVIEW2_PERMISSION_STATE_DENY);
        return S_OK;
      });

  const auto failed = handler<ICoreWebView2ProcessFailedEventHandler>(
      IID_ICoreWebView2ProcessFailedEventHandler,
      [context](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
        COREWEBVIEW2_PROCESS_FAILED_KIND kind =
            COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED;
        args->get_ProcessFailedKind(&kind);
        if (context->events.process_failed)
          context->events.process_failed(process_failure(kind));
        return S_OK;
      });

  HRESULT result = add(&ICoreWebView2::add_WebResourceRequested,
                       &ICoreWebView2::remove_WebResourceRequested, requested);
  if (SUCCEEDED(result))
    result = add(&ICoreWebView2::add_WebMessageReceived, &ICoreWebView2::remove_WebMessageReceived,
                 message);
  if (SUCCEEDED(result))
    result = add(&ICoreWebView2::add_NavigationStarting, &ICoreWebView2::remove_NavigationStarting,
                 navigation);
  if (SUCCEEDED(result))
    result = add(&ICoreWebView2::add_NewWindowRequested, &ICoreWebView2::remove_NewWindowRequested,
                 new_window);
  if (SUCCEEDED(result))
    result = add(&ICoreWebView2::add_PermissionRequested,
                 &ICoreWebView2::remove_PermissionRequested, permission);
  if (SUCCEEDED(result))
    result = add(&ICoreWebView2::add_ProcessFailed, &ICoreWebView2::remove_ProcessFailed, failed);
  return result;
}

// The browser process writes the profile (the page's local storage) as it ends, which it does
// once its last view is closed and released.
void Webview2Host::close() {
  if (!controller_)
    return;
  context_->answer_all_pending();
  platform::Handle browser;
  UINT32 browser_id = 0;
  if (view_ && SUCCEEDED(view_->get_BrowserProcessId(&browser_id)) && browser_id != 0)
    browser = platform::Handle(::OpenProcess(SYNCHRONIZE, FALSE, browser_id));
  // No event reaches the shell once it has closed the view.
  for (const auto& [remove, token] : added_)
    (view_.get()->*remove)(token);
  added_.clear();
  if (accelerator_keys_)
    controller_->remove_AcceleratorKeyPressed(*std::exchange(accelerator_keys_, std::nullopt));
  controller_->Close();
  view_.reset();
  controller_.reset();
  environment_.reset();
  if (!browser)
    return;
  // Messages sent to this thread's windows (by the view's windows as they go) are taken while it
  // waits; posted ones, the shell's jobs among them, wait for the message loop.
  const auto deadline = std::chrono::steady_clock::now() + browser_exit_bound;
  HANDLE handles[] = {browser.get()};
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return;
    const DWORD woken = ::MsgWaitForMultipleObjects(
        1, handles, FALSE, static_cast<DWORD>(left.count()), QS_SENDMESSAGE);
    if (woken != WAIT_OBJECT_0 + 1)
      return;
    MSG message;
    ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

// The making of one view, from the environment to the controller; `ready` is answered once.
struct Creation {
  WebHostOptions options;
  ContextRef context;
  WebHostReady ready;
  WebHostStage stage = WebHostStage::Environment;
  bool answered = false;
  // The first colour in this process's environment, from before the environment is made until the
  // view is made or has failed: WebView2 reads it while it makes them.
  platform::OwnVariableHold colour_variable{};

  // Through the job carrier, since a failure may be known inside the factory's own call, and the
  // caller is never answered inside it.
  void fail(WebHostFailure failure) {
    if (std::exchange(answered, true))
      return;
    colour_variable.release();
    failure.stage = stage;
    failure.folder = options.user_data_folder;
    options.post([ready = std::move(ready), failure = std::move(failure)] {
      ready(std::unexpected(failure));
    });
  }
  void succeed(std::unique_ptr<WebHost> host) {
    if (std::exchange(answered, true))
      return;
    colour_variable.release();
    ready(std::move(host));
  }
};
using CreationRef = std::shared_ptr<Creation>;

void on_controller(const CreationRef& creation, ComPtr<ICoreWebView2Environment> environment,
                   HRESULT result, ICoreWebView2Controller* made) {
  if (FAILED(result) || made == nullptr)
    return creation->fail(creation_failure("the WebView2 controller could not be made",
                                           FAILED(result) ? result : E_POINTER));
  auto controller = ComPtr<ICoreWebView2Controller>::retain(made);
  ComPtr<ICoreWebView2> view;
  if (const HRESULT got = controller->get_CoreWebView2(view.put()); FAILED(got) || !view) {
    controller->Close();
    return creation->fail(creation_failure("the WebView2 controller gave no web view",
                                           FAILED(got) ? got : E_POINTER));
  }
  creation->stage = WebHostStage::Settings;
  auto host = std::make_unique<Webview2Host>(std::move(environment), std::move(controller),
                                             std::move(view), creation->context);
  if (auto failure = host->start(creation->options))
    return creation->fail(std::move(*failure));  // the host closes the view as it goes
  creation->succeed(std::move(host));
}

void on_environment(const CreationRef& creation, HRESULT result, ICoreWebView2Environment* made) {
  if (FAILED(result) || made == nullptr)
    return creation->fail(creation_failure("the WebView2 environment could not be made",
                                           FAILED(result) ? result : E_POINTER));
  auto environment = ComPtr<ICoreWebView2Environment>::retain(made);
  creation->stage = WebHostStage::Controller;
  const auto controller_made = handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
      [creation, environment](HRESULT result, ICoreWebView2Controller* controller) {
        on_controller(creation, environment, result, controller);
        return S_OK;
      });
  // Where the runtime takes options, the view is made with the background already set.
  HRESULT started = E_NOINTERFACE;
  ComPtr<ICoreWebView2ControllerOptions> options;
  const auto with_options =
      environment.query<ICoreWebView2Environment10>(IID_ICoreWebView2Environment10);
  if (with_options && SUCCEEDED(with_options->CreateCoreWebView2ControllerOptions(options.put())))
    if (const auto early =
            options.query<ICoreWebView2ControllerOptions3>(IID_ICoreWebView2ControllerOptions3);
        early &&
        SUCCEEDED(early->put_DefaultBackgroundColor(view_color(creation->options.background))))
      started = with_options->CreateCoreWebView2ControllerWithOptions(
          creation->options.parent, options.get(), controller_made.get());
  if (started == E_NOINTERFACE)
    started =
        environment->CreateCoreWebView2Controller(creation->options.parent, controller_made.get());
  if (FAILED(started))
    creation->fail(creation_failure("the WebView2 controller could not be made", started));
}

// Whether the calling thread is in a single-threaded apartment, as WebView2 requires.
bool in_single_threaded_apartment() {
  APTTYPE type{};
  APTTYPEQUALIFIER qualifier{};
  if (FAILED(::CoGetApartmentType(&type, &qualifier)))
    return false;
  return type == APTTYPE_STA || type == APTTYPE_MAINSTA;
}

void create(WebHostOptions options, WebHostEvents events, WebHostReady ready) {
  auto context = std::make_shared<Context>(
      Context{.events = std::move(events), .post = options.post, .pending = {}, .last_request = 0});
  auto creation = std::make_shared<Creation>(Creation{
      .options = std::move(options), .context = std::move(context), .ready = std::move(ready)});
  if (!creation->options.post)
    return creation->ready(std::unexpected(
        WebHostFailure{.words = "the web view has no way to reach the window's thread"}));
  // Without a folder WebView2 would keep the profile beside the program.
  if (creation->options.user_data_folder.empty())
    return creation->fail(
        {.result = E_INVALIDARG, .words = "the web view has no user data folder"});
  // WebView2 would answer CO_E_NOTINITIALIZED, or call back on a thread the window never sees.
  if (!in_single_threaded_apartment())
    return creation->fail({.result = CO_E_NOTINITIALIZED,
                           .words = "the window's thread is not in a single-threaded COM "
                                    "apartment, which WebView2 requires"});
  // Read as the browser starts, before any frame; the controller's own colour comes later, and
  // until then the view would be white. One set by the user stays. Ours is this process's alone,
  // and only while the view is made: no program the launcher starts gets it, through the shell
  // either.
  creation->colour_variable = platform::hold_own_variable(
      kBackgroundVariable, background_variable(creation->options.background));

  const auto environment_made = handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
      [creation](HRESULT result, ICoreWebView2Environment* environment) {
        on_environment(creation, result, environment);
        return S_OK;
      });
  const std::wstring folder = creation->options.user_data_folder.wstring();
  if (const HRESULT started = ::CreateCoreWebView2EnvironmentWithOptions(
          nullptr, folder.c_str(), nullptr, environment_made.get());
      FAILED(started))
    creation->fail(creation_failure("the WebView2 environment could not be made", started));
}

}  // namespace

std::expected<std::string, Webview2RuntimeFailure> webview2_runtime() {
  LPWSTR version = nullptr;
  const HRESULT result = ::GetAvailableCoreWebView2BrowserVersionString(nullptr, &version);
  auto answer = runtime_answer(result, version);
  ::CoTaskMemFree(version);
  return answer;
}

WebHostFactory webview2_host_factory() {
  return create;
}

}  // namespace kovra::app
