// A stand-in for the WebView2 Runtime's client library, so that kovra.exe's own WebView2 code runs
// end to end under Wine. Built as "EBWebView\x64\EmbeddedBrowserWebView.dll" with a version
// resource, it is what WebView2's static loader, linked into the program, finds in the folder that
// WEBVIEW2_BROWSER_EXECUTABLE_FOLDER names, and it answers the loader's call for an environment
// with objects of its own made from the interfaces of WebView2.h. Nothing draws: the "page" is
// this library, which loads the addresses the program navigates to through the program's own
// request handler and acts as the page and the browser as the test's script says.
//
// The file that KOVRA_TEST_WEBVIEW2_SCRIPT names holds the script, one line each; first settings:
//   lacks NAME                   the runtime lacks an interface (settings3, settings5, settings6,
//                                controller2, controller4, environment10)
//   refuse-environment HRESULT [from N]  the loader's call answers this at once: from its Nth
//                                call on (from 1), else for every one
//   fail-environment HRESULT     the environment's completion answers this
//   fail-controller HRESULT [N...]  the controller's completion answers this: for the Nth
//                                makings of a controller (from 1), else for every one
// then the steps, run in turn on the window's thread once the first view is made:
//   wait-loaded                  until the page's document has been answered once more
//   wait-posted TEXT             until a text posted to the page (from the last match on) has TEXT
//   wait-answered ADDRESS        until the program has answered the document's request for ADDRESS
//   message TEXT                 the shown document posts TEXT
//   message-from ADDRESS TEXT    a document at ADDRESS posts TEXT
//   navigate ADDRESS             the document navigates the view to ADDRESS
//   new-window ADDRESS           the document asks for a window
//   permission KIND              the document asks for microphone, camera or geolocation
//   request ADDRESS              the document asks for ADDRESS
//   request-and-close ADDRESS    the same, then the window is closed before anything else runs
//   fail KIND                    a process fails: render-exited, render-unresponsive or
//                                browser-exited (which ends this view as the browser would)
//   key NAME [ctrl] [alt] [shift]  an accelerator key (F5, R, P, F, F3, F11, LEFT, ESCAPE,
//                                RETURN, TAB, BACK, C, V)
//   move X Y                     moves the program's window
//   close                        closes the program's window
//   clock MS                     sets the program's window clock (KOVRA_TEST_WINDOW_CLOCK_MS,
//                                which this library, loaded into the program, shares) to MS
//   background-now               notes WEBVIEW2_DEFAULT_BACKGROUND_COLOR as the program's
//                                environment has it now
// Each line that the program's calls and the steps leave goes to the file that
// KOVRA_TEST_WEBVIEW2_RECORD names, as it happens.

#define CINTERFACE
#include <windows.h>

#include <WebView2.h>
#include <objbase.h>

#include "tests/programs/wide_text.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using kovra::test::utf16;
using kovra::test::utf8;

// ---- The record, the script and the jobs on the window's thread ----

std::mutex g_record_mutex;

std::string environment_value(const wchar_t* name) {
  wchar_t value[4096] = {};
  const DWORD length = ::GetEnvironmentVariableW(name, value, 4096);
  if (length == 0 || length >= 4096)
    return {};
  return utf8(std::wstring_view(value, length));
}

void note(const std::string& line) {
  const std::scoped_lock lock(g_record_mutex);
  static const std::string file = environment_value(L"KOVRA_TEST_WEBVIEW2_RECORD");
  if (file.empty())
    return;
  std::ofstream out(std::filesystem::path(utf16(file)), std::ios::binary | std::ios::app);
  out << line << '\n';
}

struct Step {
  std::string verb;
  std::string rest;
};

struct Script {
  std::set<std::string> lacks;
  HRESULT refuse_environment = S_OK;
  // The first of the loader's calls that is refused (from 1).
  int refused_from = 1;
  HRESULT fail_environment = S_OK;
  HRESULT fail_controller = S_OK;
  // The makings of a controller that fail (from 1); every one when empty.
  std::set<int> failing_controllers;
  std::deque<Step> steps;
};

Script read_script() {
  Script script;
  const std::string file = environment_value(L"KOVRA_TEST_WEBVIEW2_SCRIPT");
  if (file.empty())
    return script;
  std::ifstream in(std::filesystem::path(utf16(file)), std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.empty())
      continue;
    const auto space = line.find(' ');
    Step step{line.substr(0, space), space == std::string::npos ? "" : line.substr(space + 1)};
    const auto number = [&] { return static_cast<HRESULT>(std::stoul(step.rest, nullptr, 0)); };
    if (step.verb == "lacks")
      script.lacks.insert(step.rest);
    else if (step.verb == "refuse-environment") {
      std::istringstream words(step.rest);
      std::string code;
      std::string from;
      words >> code >> from >> script.refused_from;
      script.refuse_environment = static_cast<HRESULT>(std::stoul(code, nullptr, 0));
    } else if (step.verb == "fail-environment")
      script.fail_environment = number();
    else if (step.verb == "fail-controller") {
      std::istringstream words(step.rest);
      std::string code;
      words >> code;
      script.fail_controller = static_cast<HRESULT>(std::stoul(code, nullptr, 0));
      for (int making = 0; words >> making;)
        script.failing_controllers.insert(making);
    } else
      script.steps.push_back(std::move(step));
  }
  return script;
}

Script& script() {
  static Script read = read_script();
  return read;
}

bool lacks(const char* name) {
  return script().lacks.contains(name);
}

// The window's thread: the one that asked for the first environment.
DWORD g_window_thread = 0;
HWND g_jobs_window = nullptr;
std::deque<std::function<void()>> g_jobs;
constexpr UINT kJobMessage = WM_APP + 7;

std::string thread_name() {
  return ::GetCurrentThreadId() == g_window_thread ? "window" : "other";
}

LRESULT CALLBACK jobs_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message != kJobMessage)
    return ::DefWindowProcW(window, message, w, l);
  if (g_jobs.empty())
    return 0;
  auto job = std::move(g_jobs.front());
  g_jobs.pop_front();
  job();
  return 0;
}

// Runs `job` on a later turn of the window thread's loop, never inside the program's own call.
void later(std::function<void()> job) {
  g_jobs.push_back(std::move(job));
  ::PostMessageW(g_jobs_window, kJobMessage, 0, 0);
}

void make_jobs_window() {
  if (g_jobs_window)
    return;
  g_window_thread = ::GetCurrentThreadId();
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = jobs_procedure;
  window_class.hInstance = ::GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"KovraWebView2StandIn";
  ::RegisterClassW(&window_class);
  g_jobs_window = ::CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                    nullptr, window_class.hInstance, nullptr);
}

wchar_t* co_text(const std::string& text) {
  const std::wstring wide = utf16(text);
  auto* out = static_cast<wchar_t*>(::CoTaskMemAlloc((wide.size() + 1) * sizeof(wchar_t)));
  std::memcpy(out, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
  return out;
}

// ---- COM objects from the C form of the interfaces ----

// Every object of the stand-in: its one interface's table first, as COM wants it.
struct Object {
  const void* table = nullptr;
  const char* kind = "";
  std::vector<const IID*> iids;
  std::atomic<ULONG> references{1};
  void (*destroy)(Object*) = nullptr;
};

template <typename T>
void destroy_as(Object* object) {
  delete static_cast<T*>(object);
}

HRESULT STDMETHODCALLTYPE query_interface(void* self, const IID& iid, void** out) {
  auto* object = static_cast<Object*>(self);
  if (out == nullptr)
    return E_POINTER;
  *out = nullptr;
  const bool known = IsEqualIID(iid, IID_IUnknown) ||
                     std::any_of(object->iids.begin(), object->iids.end(),
                                 [&](const IID* own) { return IsEqualIID(iid, *own); });
  if (!known)
    return E_NOINTERFACE;
  object->references.fetch_add(1);
  *out = self;
  return S_OK;
}

ULONG STDMETHODCALLTYPE add_ref(void* self) {
  return static_cast<Object*>(self)->references.fetch_add(1) + 1;
}

ULONG STDMETHODCALLTYPE release(void* self) {
  auto* object = static_cast<Object*>(self);
  const ULONG left = object->references.fetch_sub(1) - 1;
  if (left == 0)
    object->destroy(object);
  return left;
}

// The most methods an interface of the stand-in has, IUnknown's among them.
constexpr std::size_t kMostSlots = 128;

// A method the stand-in does not answer: it says which, and answers E_NOTIMPL (the caller cleans
// the stack, so one body serves every signature).
template <std::size_t Slot>
HRESULT STDMETHODCALLTYPE not_implemented(void* self) {
  note(std::string("unimplemented ") + static_cast<Object*>(self)->kind + " slot " +
       std::to_string(Slot));
  return E_NOTIMPL;
}

template <std::size_t... Slots>
void fill_unimplemented(void** slots, std::size_t count, std::index_sequence<Slots...>) {
  const void* stubs[] = {reinterpret_cast<const void*>(&not_implemented<Slots>)...};
  for (std::size_t i = 0; i < count && i < sizeof...(Slots); ++i)
    if (slots[i] == nullptr)
      slots[i] = const_cast<void*>(stubs[i]);
}

// A table whose IUnknown methods are the common ones and whose other methods, where `fill` sets
// none, say that they are not answered.
template <typename Table>
const Table* make_table(void (*fill)(Table&)) {
  static_assert(sizeof(Table) / sizeof(void*) <= kMostSlots, "more methods than stubs");
  auto* table = new Table{};
  auto** slots = reinterpret_cast<void**>(table);
  slots[0] = reinterpret_cast<void*>(&query_interface);
  slots[1] = reinterpret_cast<void*>(&add_ref);
  slots[2] = reinterpret_cast<void*>(&release);
  fill(*table);
  fill_unimplemented(slots, sizeof(Table) / sizeof(void*), std::make_index_sequence<kMostSlots>{});
  return table;
}

template <typename T, typename Self>
T* as(Self* self) {
  return static_cast<T*>(reinterpret_cast<Object*>(self));
}

template <typename Interface>
Interface* interface_of(Object* object) {
  return reinterpret_cast<Interface*>(object);
}

template <typename Interface>
void release_interface(Interface* object) {
  if (object)
    object->lpVtbl->Release(object);
}

template <typename Interface>
void add_ref_interface(Interface* object) {
  if (object)
    object->lpVtbl->AddRef(object);
}

// Handlers of one event, in the order added.
template <typename Handler>
class Handlers {
 public:
  HRESULT add(Handler* handler, EventRegistrationToken* token) {
    if (handler == nullptr || token == nullptr)
      return E_POINTER;
    add_ref_interface(handler);
    token->value = ++next_;
    list_.emplace_back(token->value, handler);
    return S_OK;
  }
  HRESULT remove(EventRegistrationToken token) {
    for (auto it = list_.begin(); it != list_.end(); ++it)
      if (it->first == token.value) {
        release_interface(it->second);
        list_.erase(it);
        break;
      }
    return S_OK;
  }
  template <typename... Args>
  void raise(Args... args) {
    auto copy = list_;
    for (const auto& entry : copy) {
      add_ref_interface(entry.second);
      entry.second->lpVtbl->Invoke(entry.second, args...);
      release_interface(entry.second);
    }
  }
  [[nodiscard]] bool empty() const { return list_.empty(); }
  void clear() {
    for (auto& entry : list_)
      release_interface(entry.second);
    list_.clear();
  }

 private:
  std::vector<std::pair<std::int64_t, Handler*>> list_;
  std::int64_t next_ = 0;
};

// ---- Settings ----

struct Settings : Object {
  static const ICoreWebView2Settings6Vtbl* table_of() {
    static const auto* table = make_table<ICoreWebView2Settings6Vtbl>([](auto& t) {
#define KOVRA_SETTING(NAME)                                            \
  t.put_##NAME = [](ICoreWebView2Settings6*, BOOL value) -> HRESULT {  \
    note(std::string("setting " #NAME " ") + (value ? "1" : "0"));     \
    return S_OK;                                                       \
  };                                                                   \
  t.get_##NAME = [](ICoreWebView2Settings6*, BOOL* value) -> HRESULT { \
    *value = TRUE;                                                     \
    return S_OK;                                                       \
  };
      KOVRA_SETTING(IsScriptEnabled)
      KOVRA_SETTING(IsWebMessageEnabled)
      KOVRA_SETTING(AreDefaultScriptDialogsEnabled)
      KOVRA_SETTING(IsStatusBarEnabled)
      KOVRA_SETTING(AreDevToolsEnabled)
      KOVRA_SETTING(AreDefaultContextMenusEnabled)
      KOVRA_SETTING(AreHostObjectsAllowed)
      KOVRA_SETTING(IsZoomControlEnabled)
      KOVRA_SETTING(IsBuiltInErrorPageEnabled)
      KOVRA_SETTING(AreBrowserAcceleratorKeysEnabled)
      KOVRA_SETTING(IsPasswordAutosaveEnabled)
      KOVRA_SETTING(IsGeneralAutofillEnabled)
      KOVRA_SETTING(IsPinchZoomEnabled)
      KOVRA_SETTING(IsSwipeNavigationEnabled)
#undef KOVRA_SETTING
    });
    return table;
  }

  Settings() {
    table = table_of();
    kind = "ICoreWebView2Settings";
    destroy = destroy_as<Settings>;
    iids = {&IID_ICoreWebView2Settings, &IID_ICoreWebView2Settings2};
    if (!lacks("settings3"))
      iids.push_back(&IID_ICoreWebView2Settings3);
    if (!lacks("settings3") && !lacks("settings5")) {
      iids.push_back(&IID_ICoreWebView2Settings4);
      iids.push_back(&IID_ICoreWebView2Settings5);
    }
    if (!lacks("settings3") && !lacks("settings5") && !lacks("settings6"))
      iids.push_back(&IID_ICoreWebView2Settings6);
  }
};

// ---- Requests and their answers ----

struct Response : Object {
  int status = 0;
  std::string reason;
  std::string headers;
  std::size_t body = 0;

  static const ICoreWebView2WebResourceResponseVtbl* table_of() {
    static const auto* table = make_table<ICoreWebView2WebResourceResponseVtbl>([](auto& t) {
      t.get_StatusCode = [](ICoreWebView2WebResourceResponse* self, int* status) -> HRESULT {
        *status = as<Response>(self)->status;
        return S_OK;
      };
    });
    return table;
  }
  Response() {
    table = table_of();
    kind = "ICoreWebView2WebResourceResponse";
    destroy = destroy_as<Response>;
    iids = {&IID_ICoreWebView2WebResourceResponse};
  }
};

struct Request : Object {
  std::string uri;
  std::string method = "GET";

  static const ICoreWebView2WebResourceRequestVtbl* table_of() {
    static const auto* table = make_table<ICoreWebView2WebResourceRequestVtbl>([](auto& t) {
      t.get_Uri = [](ICoreWebView2WebResourceRequest* self, LPWSTR* uri) -> HRESULT {
        *uri = co_text(as<Request>(self)->uri);
        return S_OK;
      };
      t.get_Method = [](ICoreWebView2WebResourceRequest* self, LPWSTR* method) -> HRESULT {
        *method = co_text(as<Request>(self)->method);
        return S_OK;
      };
    });
    return table;
  }
  Request() {
    table = table_of();
    kind = "ICoreWebView2WebResourceRequest";
    destroy = destroy_as<Request>;
    iids = {&IID_ICoreWebView2WebResourceRequest};
  }
};

// What the script's steps wait for, across views.
struct Progress {
  int loads = 0;
  int loads_waited = 0;
  std::vector<std::string> posted;
  std::size_t posted_from = 0;
  std::multiset<std::string> answered;
  bool running = false;
  bool waiting = false;
};
Progress g_progress;
void advance();

void wake() {
  if (g_progress.waiting)
    later(advance);
}

struct View;

// One request of the page in flight: what its answer is, and whether the program answered it.
struct Exchange {
  std::string uri;
  bool document = false;
  bool in_handler = true;
  bool deferred = false;
  bool finished = false;
  Response* response = nullptr;  // one reference, once put
  std::function<void()> on_answer;
};

void finish(const std::shared_ptr<Exchange>& exchange) {
  if (std::exchange(exchange->finished, true))
    return;
  if (!exchange->response) {
    note("response " + exchange->uri + " none later=" + (exchange->in_handler ? "0" : "1") +
         " thread=" + thread_name());
  } else {
    const Response& r = *exchange->response;
    note("response " + exchange->uri + " " + std::to_string(r.status) + " " + r.reason +
         " later=" + (exchange->in_handler ? "0" : "1") + " thread=" + thread_name());
    std::istringstream lines(r.headers);
    std::string line;
    while (std::getline(lines, line)) {
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      if (!line.empty())
        note("header " + exchange->uri + " " + line);
    }
    note("body " + exchange->uri + " " + std::to_string(r.body));
  }
  if (exchange->on_answer)
    exchange->on_answer();
  g_progress.answered.insert(exchange->uri);
  wake();
}

struct Deferral : Object {
  std::shared_ptr<Exchange> exchange;

  static const ICoreWebView2DeferralVtbl* table_of() {
    static const auto* table = make_table<ICoreWebView2DeferralVtbl>([](auto& t) {
      t.Complete = [](ICoreWebView2Deferral* self) -> HRESULT {
        const auto& exchange = as<Deferral>(self)->exchange;
        note("deferral-completed " + exchange->uri + " thread=" + thread_name());
        finish(exchange);
        return S_OK;
      };
    });
    return table;
  }
  explicit Deferral(std::shared_ptr<Exchange> shared) : exchange(std::move(shared)) {
    table = table_of();
    kind = "ICoreWebView2Deferral";
    destroy = [](Object* object) {
      auto* deferral = static_cast<Deferral*>(object);
      note("deferral-released " + deferral->exchange->uri + " thread=" + thread_name());
      delete deferral;
    };
    iids = {&IID_ICoreWebView2Deferral};
  }
};

struct RequestedArgs : Object {
  std::shared_ptr<Exchange> exchange;
  Request* request = nullptr;

  static const ICoreWebView2WebResourceRequestedEventArgsVtbl* table_of() {
    static const auto* table =
        make_table<ICoreWebView2WebResourceRequestedEventArgsVtbl>([](auto& t) {
          t.get_Request = [](ICoreWebView2WebResourceRequestedEventArgs* self,
                             ICoreWebView2WebResourceRequest** out) -> HRESULT {
            auto* request = as<RequestedArgs>(self)->request;
            request->references.fetch_add(1);
            *out = interface_of<ICoreWebView2WebResourceRequest>(request);
            return S_OK;
          };
          t.put_Response = [](ICoreWebView2WebResourceRequestedEventArgs* self,
                              ICoreWebView2WebResourceResponse* response) -> HRESULT {
            auto& exchange = *as<RequestedArgs>(self)->exchange;
            add_ref_interface(response);
            if (exchange.response)
              release_interface(interface_of<ICoreWebView2WebResourceResponse>(exchange.response));
            exchange.response = as<Response>(response);
            return S_OK;
          };
          t.GetDeferral = [](ICoreWebView2WebResourceRequestedEventArgs* self,
                             ICoreWebView2Deferral** out) -> HRESULT {
            auto& exchange = as<RequestedArgs>(self)->exchange;
            exchange->deferred = true;
            *out = interface_of<ICoreWebView2Deferral>(new Deferral(exchange));
            return S_OK;
          };
          t.get_ResourceContext = [](ICoreWebView2WebResourceRequestedEventArgs* self,
                                     COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) -> HRESULT {
            *context = as<RequestedArgs>(self)->exchange->document
                           ? COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT
                           : COREWEBVIEW2_WEB_RESOURCE_CONTEXT_IMAGE;
            return S_OK;
          };
        });
    return table;
  }
  explicit RequestedArgs(std::shared_ptr<Exchange> shared) : exchange(std::move(shared)) {
    table = table_of();
    kind = "ICoreWebView2WebResourceRequestedEventArgs";
    destroy = [](Object* object) {
      auto* args = static_cast<RequestedArgs*>(object);
      release_interface(interface_of<ICoreWebView2WebResourceRequest>(args->request));
      if (args->exchange->finished && args->exchange->response) {
        release_interface(interface_of<ICoreWebView2WebResourceResponse>(args->exchange->response));
        args->exchange->response = nullptr;
      }
      delete args;
    };
    iids = {&IID_ICoreWebView2WebResourceRequestedEventArgs};
    request = new Request();
    request->uri = exchange->uri;
  }
};

// ---- The other events' arguments ----

struct NavigationArgs : Object {
  std::string uri;
  bool cancel = false;

  static const ICoreWebView2NavigationStartingEventArgsVtbl* table_of() {
    static const auto* table =
        make_table<ICoreWebView2NavigationStartingEventArgsVtbl>([](auto& t) {
          t.get_Uri = [](ICoreWebView2NavigationStartingEventArgs* self, LPWSTR* uri) -> HRESULT {
            *uri = co_text(as<NavigationArgs>(self)->uri);
            return S_OK;
          };
          t.put_Cancel = [](ICoreWebView2NavigationStartingEventArgs* self,
                            BOOL cancel) -> HRESULT {
            as<NavigationArgs>(self)->cancel = cancel != FALSE;
            return S_OK;
          };
          t.get_Cancel = [](ICoreWebView2NavigationStartingEventArgs* self,
                            BOOL* cancel) -> HRESULT {
            *cancel = as<NavigationArgs>(self)->cancel ? TRUE : FALSE;
            return S_OK;
          };
        });
    return table;
  }
  explicit NavigationArgs(std::string address) : uri(std::move(address)) {
    table = table_of();
    kind = "ICoreWebView2NavigationStartingEventArgs";
    destroy = destroy_as<NavigationArgs>;
    iids = {&IID_ICoreWebView2NavigationStartingEventArgs};
  }
};

struct MessageArgs : Object {
  std::string source;
  std::string text;

  static const ICoreWebView2WebMessageReceivedEventArgsVtbl* table_of() {
    static const auto* table =
        make_table<ICoreWebView2WebMessageReceivedEventArgsVtbl>([](auto& t) {
          t.get_Source = [](ICoreWebView2WebMessageReceivedEventArgs* self,
                            LPWSTR* source) -> HRESULT {
            *source = co_text(as<MessageArgs>(self)->source);
            return S_OK;
          };
          t.TryGetWebMessageAsString = [](ICoreWebView2WebMessageReceivedEventArgs* self,
                                          LPWSTR* text) -> HRESULT {
            *text = co_text(as<MessageArgs>(self)->text);
            return S_OK;
          };
        });
    return table;
  }
  MessageArgs(std::string from, std::string body) : source(std::move(from)), text(std::move(body)) {
    table = table_of();
    kind = "ICoreWebView2WebMessageReceivedEventArgs";
    destroy = destroy_as<MessageArgs>;
    iids = {&IID_ICoreWebView2WebMessageReceivedEventArgs};
  }
};

struct PermissionArgs : Object {
  std::string uri;
  COREWEBVIEW2_PERMISSION_KIND permission;
  COREWEBVIEW2_PERMISSION_STATE state = COREWEBVIEW2_PERMISSION_STATE_DEFAULT;

  static const ICoreWebView2PermissionRequestedEventArgsVtbl* table_of() {
    static const auto* table =
        make_table<ICoreWebView2PermissionRequestedEventArgsVtbl>([](auto& t) {
          t.get_Uri = [](ICoreWebView2PermissionRequestedEventArgs* self, LPWSTR* uri) -> HRESULT {
            *uri = co_text(as<PermissionArgs>(self)->uri);
            return S_OK;
          };
          t.get_PermissionKind = [](ICoreWebView2PermissionRequestedEventArgs* self,
                                    COREWEBVIEW2_PERMISSION_KIND* kind) -> HRESULT {
            *kind = as<PermissionArgs>(self)->permission;
            return S_OK;
          };
          t.get_IsUserInitiated = [](ICoreWebView2PermissionRequestedEventArgs*,
                                     BOOL* user) -> HRESULT {
            *user = TRUE;
            return S_OK;
          };
          t.put_State = [](ICoreWebView2PermissionRequestedEventArgs* self,
                           COREWEBVIEW2_PERMISSION_STATE state) -> HRESULT {
            as<PermissionArgs>(self)->state = state;
            return S_OK;
          };
        });
    return table;
  }
  PermissionArgs(std::string address, COREWEBVIEW2_PERMISSION_KIND asked)
      : uri(std::move(address)), permission(asked) {
    table = table_of();
    kind = "ICoreWebView2PermissionRequestedEventArgs";
    destroy = destroy_as<PermissionArgs>;
    iids = {&IID_ICoreWebView2PermissionRequestedEventArgs};
  }
};

struct NewWindowArgs : Object {
  std::string uri;
  bool handled = false;

  static const ICoreWebView2NewWindowRequestedEventArgsVtbl* table_of() {
    static const auto* table =
        make_table<ICoreWebView2NewWindowRequestedEventArgsVtbl>([](auto& t) {
          t.get_Uri = [](ICoreWebView2NewWindowRequestedEventArgs* self, LPWSTR* uri) -> HRESULT {
            *uri = co_text(as<NewWindowArgs>(self)->uri);
            return S_OK;
          };
          t.put_Handled = [](ICoreWebView2NewWindowRequestedEventArgs* self,
                             BOOL handled) -> HRESULT {
            as<NewWindowArgs>(self)->handled = handled != FALSE;
            return S_OK;
          };
        });
    return table;
  }
  explicit NewWindowArgs(std::string address) : uri(std::move(address)) {
    table = table_of();
    kind = "ICoreWebView2NewWindowRequestedEventArgs";
    destroy = destroy_as<NewWindowArgs>;
    iids = {&IID_ICoreWebView2NewWindowRequestedEventArgs};
  }
};

struct FailedArgs : Object {
  COREWEBVIEW2_PROCESS_FAILED_KIND failure;

  static const ICoreWebView2ProcessFailedEventArgsVtbl* table_of() {
    static const auto* table = make_table<ICoreWebView2ProcessFailedEventArgsVtbl>([](auto& t) {
      t.get_ProcessFailedKind = [](ICoreWebView2ProcessFailedEventArgs* self,
                                   COREWEBVIEW2_PROCESS_FAILED_KIND* kind) -> HRESULT {
        *kind = as<FailedArgs>(self)->failure;
        return S_OK;
      };
    });
    return table;
  }
  explicit FailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND what) : failure(what) {
    table = table_of();
    kind = "ICoreWebView2ProcessFailedEventArgs";
    destroy = destroy_as<FailedArgs>;
    iids = {&IID_ICoreWebView2ProcessFailedEventArgs};
  }
};

struct KeyArgs : Object {
  UINT key;
  bool handled = false;

  static const ICoreWebView2AcceleratorKeyPressedEventArgsVtbl* table_of() {
    static const auto* table =
        make_table<ICoreWebView2AcceleratorKeyPressedEventArgsVtbl>([](auto& t) {
          t.get_KeyEventKind = [](ICoreWebView2AcceleratorKeyPressedEventArgs*,
                                  COREWEBVIEW2_KEY_EVENT_KIND* kind) -> HRESULT {
            *kind = COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN;
            return S_OK;
          };
          t.get_VirtualKey = [](ICoreWebView2AcceleratorKeyPressedEventArgs* self,
                                UINT* key) -> HRESULT {
            *key = as<KeyArgs>(self)->key;
            return S_OK;
          };
          t.get_KeyEventLParam = [](ICoreWebView2AcceleratorKeyPressedEventArgs*,
                                    INT* value) -> HRESULT {
            *value = 1;
            return S_OK;
          };
          t.get_Handled = [](ICoreWebView2AcceleratorKeyPressedEventArgs* self,
                             BOOL* handled) -> HRESULT {
            *handled = as<KeyArgs>(self)->handled ? TRUE : FALSE;
            return S_OK;
          };
          t.put_Handled = [](ICoreWebView2AcceleratorKeyPressedEventArgs* self,
                             BOOL handled) -> HRESULT {
            as<KeyArgs>(self)->handled = handled != FALSE;
            return S_OK;
          };
        });
    return table;
  }
  explicit KeyArgs(UINT virtual_key) : key(virtual_key) {
    table = table_of();
    kind = "ICoreWebView2AcceleratorKeyPressedEventArgs";
    destroy = destroy_as<KeyArgs>;
    iids = {&IID_ICoreWebView2AcceleratorKeyPressedEventArgs};
  }
};

// ---- The view, its controller and its environment ----

struct Environment;
struct Controller;
// The view of the steps: the newest one made.
Controller* g_controller = nullptr;

struct View : Object {
  Environment* environment = nullptr;  // a reference held
  Controller* controller = nullptr;    // not held: the controller holds the view
  Settings* settings = new Settings();
  std::string source = "about:blank";
  std::vector<std::string> filters;
  bool gone = false;

  Handlers<ICoreWebView2NavigationStartingEventHandler> navigation_starting;
  Handlers<ICoreWebView2WebMessageReceivedEventHandler> message_received;
  Handlers<ICoreWebView2WebResourceRequestedEventHandler> resource_requested;
  Handlers<ICoreWebView2PermissionRequestedEventHandler> permission_requested;
  Handlers<ICoreWebView2NewWindowRequestedEventHandler> new_window_requested;
  Handlers<ICoreWebView2ProcessFailedEventHandler> process_failed;

  [[nodiscard]] ICoreWebView2* self() { return interface_of<ICoreWebView2>(this); }

  [[nodiscard]] bool filtered(const std::string& uri) const {
    return std::any_of(filters.begin(), filters.end(), [&](const std::string& filter) {
      return filter.ends_with("*") && uri.starts_with(filter.substr(0, filter.size() - 1));
    });
  }

  // A request of the page through the program's handler; `on_answer` runs once it is answered.
  void request(const std::string& uri, bool document, std::function<void()> on_answer) {
    if (!filtered(uri)) {
      note("unfiltered " + uri);
      return;
    }
    auto exchange = std::make_shared<Exchange>();
    exchange->uri = uri;
    exchange->document = document;
    exchange->on_answer = std::move(on_answer);
    auto* args = new RequestedArgs(exchange);
    resource_requested.raise(self(),
                             interface_of<ICoreWebView2WebResourceRequestedEventArgs>(args));
    exchange->in_handler = false;
    if (!exchange->deferred)
      finish(exchange);
    release_interface(interface_of<ICoreWebView2WebResourceRequestedEventArgs>(args));
  }

  // A navigation of the top document, as the browser runs it: asked, then loaded.
  void load(const std::string& uri) {
    if (gone)
      return;
    auto* args = new NavigationArgs(uri);
    navigation_starting.raise(self(), interface_of<ICoreWebView2NavigationStartingEventArgs>(args));
    const bool cancelled = args->cancel;
    release_interface(interface_of<ICoreWebView2NavigationStartingEventArgs>(args));
    note("navigation " + uri + (cancelled ? " cancelled" : " allowed"));
    if (cancelled)
      return;
    source = uri;
    request(uri, true, [] {
      ++g_progress.loads;
      wake();
    });
  }

  static const ICoreWebView2Vtbl* table_of();

  View() {
    table = table_of();
    kind = "ICoreWebView2";
    destroy = [](Object* object) {
      auto* view = static_cast<View*>(object);
      release_interface(interface_of<ICoreWebView2Settings6>(view->settings));
      delete view;
    };
    iids = {&IID_ICoreWebView2};
  }
};

#define KOVRA_EVENT(TABLE, NAME, HANDLER, MEMBER)                                          \
  TABLE.add_##NAME = [](ICoreWebView2* self, HANDLER* handler,                             \
                        EventRegistrationToken* token) -> HRESULT {                        \
    return as<View>(self)->MEMBER.add(handler, token);                                     \
  };                                                                                       \
  TABLE.remove_##NAME = [](ICoreWebView2* self, EventRegistrationToken token) -> HRESULT { \
    return as<View>(self)->MEMBER.remove(token);                                           \
  };

const ICoreWebView2Vtbl* View::table_of() {
  static const auto* table = make_table<ICoreWebView2Vtbl>([](ICoreWebView2Vtbl& t) {
    t.get_Settings = [](ICoreWebView2* self, ICoreWebView2Settings** out) -> HRESULT {
      auto* settings = as<View>(self)->settings;
      settings->references.fetch_add(1);
      *out = interface_of<ICoreWebView2Settings>(settings);
      return S_OK;
    };
    t.get_Source = [](ICoreWebView2* self, LPWSTR* uri) -> HRESULT {
      *uri = co_text(as<View>(self)->source);
      return S_OK;
    };
    t.Navigate = [](ICoreWebView2* self, LPCWSTR uri) -> HRESULT {
      const std::string address = utf8(uri);
      note("navigate " + address);
      auto* view = as<View>(self);
      view->references.fetch_add(1);
      later([view, address] {
        view->load(address);
        release_interface(view->self());
      });
      return S_OK;
    };
    t.Reload = [](ICoreWebView2* self) -> HRESULT {
      auto* view = as<View>(self);
      note("reload " + view->source);
      view->references.fetch_add(1);
      later([view, address = view->source] {
        view->load(address);
        release_interface(view->self());
      });
      return S_OK;
    };
    t.AddScriptToExecuteOnDocumentCreated =
        [](ICoreWebView2*, LPCWSTR,
           ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) -> HRESULT {
      note("script-added");
      if (handler) {
        add_ref_interface(handler);
        later([handler] {
          handler->lpVtbl->Invoke(handler, S_OK, L"1");
          release_interface(handler);
        });
      }
      return S_OK;
    };
    t.PostWebMessageAsString = [](ICoreWebView2* self, LPCWSTR text) -> HRESULT {
      if (as<View>(self)->gone)
        return E_UNEXPECTED;
      const std::string posted = utf8(text);
      note("posted " + posted);
      g_progress.posted.push_back(posted);
      wake();
      return S_OK;
    };
    t.get_BrowserProcessId = [](ICoreWebView2*, UINT32* id) -> HRESULT {
      *id = 0;
      return S_OK;
    };
    t.AddWebResourceRequestedFilter = [](ICoreWebView2* self, LPCWSTR uri,
                                         COREWEBVIEW2_WEB_RESOURCE_CONTEXT) -> HRESULT {
      const std::string filter = utf8(uri);
      note("filter " + filter);
      as<View>(self)->filters.push_back(filter);
      return S_OK;
    };
    KOVRA_EVENT(t, NavigationStarting, ICoreWebView2NavigationStartingEventHandler,
                navigation_starting)
    KOVRA_EVENT(t, WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler,
                message_received)
    KOVRA_EVENT(t, WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler,
                resource_requested)
    KOVRA_EVENT(t, PermissionRequested, ICoreWebView2PermissionRequestedEventHandler,
                permission_requested)
    KOVRA_EVENT(t, NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler,
                new_window_requested)
    KOVRA_EVENT(t, ProcessFailed, ICoreWebView2ProcessFailedEventHandler, process_failed)
  });
  return table;
}
#undef KOVRA_EVENT

struct Controller : Object {
  View* view = nullptr;  // a reference held until Close
  HWND parent = nullptr;
  Handlers<ICoreWebView2AcceleratorKeyPressedEventHandler> accelerator_key_pressed;

  static const ICoreWebView2Controller4Vtbl* table_of() {
    static const auto* table = make_table<ICoreWebView2Controller4Vtbl>([](auto& t) {
      t.put_IsVisible = [](ICoreWebView2Controller4*, BOOL visible) -> HRESULT {
        note(std::string("visible ") + (visible ? "1" : "0"));
        return S_OK;
      };
      t.put_Bounds = [](ICoreWebView2Controller4*, RECT bounds) -> HRESULT {
        note("bounds " + std::to_string(bounds.left) + " " + std::to_string(bounds.top) + " " +
             std::to_string(bounds.right) + " " + std::to_string(bounds.bottom));
        return S_OK;
      };
      t.MoveFocus = [](ICoreWebView2Controller4*, COREWEBVIEW2_MOVE_FOCUS_REASON) -> HRESULT {
        note("focus");
        return S_OK;
      };
      t.add_AcceleratorKeyPressed = [](ICoreWebView2Controller4* self,
                                       ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                                       EventRegistrationToken* token) -> HRESULT {
        note("accelerator-handler");
        return as<Controller>(self)->accelerator_key_pressed.add(handler, token);
      };
      t.remove_AcceleratorKeyPressed = [](ICoreWebView2Controller4* self,
                                          EventRegistrationToken token) -> HRESULT {
        return as<Controller>(self)->accelerator_key_pressed.remove(token);
      };
      t.NotifyParentWindowPositionChanged = [](ICoreWebView2Controller4*) -> HRESULT {
        note("parent-moved");
        return S_OK;
      };
      t.Close = [](ICoreWebView2Controller4* self) -> HRESULT {
        auto* controller = as<Controller>(self);
        note("controller-closed");
        controller->close();
        return S_OK;
      };
      t.get_CoreWebView2 = [](ICoreWebView2Controller4* self, ICoreWebView2** out) -> HRESULT {
        auto* view = as<Controller>(self)->view;
        if (!view)
          return E_UNEXPECTED;
        view->references.fetch_add(1);
        *out = view->self();
        return S_OK;
      };
      t.put_DefaultBackgroundColor = [](ICoreWebView2Controller4*,
                                        COREWEBVIEW2_COLOR color) -> HRESULT {
        note("controller-background " + std::to_string(color.A) + "," + std::to_string(color.R) +
             "," + std::to_string(color.G) + "," + std::to_string(color.B));
        return S_OK;
      };
      t.put_AllowExternalDrop = [](ICoreWebView2Controller4*, BOOL allow) -> HRESULT {
        note(std::string("external-drop ") + (allow ? "1" : "0"));
        return S_OK;
      };
    });
    return table;
  }

  // Ends the view: no event is raised from here on, and the handlers are let go.
  void close() {
    if (!view)
      return;
    view->gone = true;
    view->navigation_starting.clear();
    view->message_received.clear();
    view->resource_requested.clear();
    view->permission_requested.clear();
    view->new_window_requested.clear();
    view->process_failed.clear();
    view->controller = nullptr;
    accelerator_key_pressed.clear();
    release_interface(view->self());
    view = nullptr;
  }

  Controller() {
    table = table_of();
    kind = "ICoreWebView2Controller";
    destroy = destroy_as<Controller>;
    iids = {&IID_ICoreWebView2Controller};
    if (!lacks("controller2")) {
      iids.push_back(&IID_ICoreWebView2Controller2);
      if (!lacks("controller4")) {
        iids.push_back(&IID_ICoreWebView2Controller3);
        iids.push_back(&IID_ICoreWebView2Controller4);
      }
    }
  }
};

struct ControllerOptions : Object {
  std::optional<COREWEBVIEW2_COLOR> background;

  static const ICoreWebView2ControllerOptions3Vtbl* table_of() {
    static const auto* table = make_table<ICoreWebView2ControllerOptions3Vtbl>([](auto& t) {
      t.put_DefaultBackgroundColor = [](ICoreWebView2ControllerOptions3* self,
                                        COREWEBVIEW2_COLOR color) -> HRESULT {
        as<ControllerOptions>(self)->background = color;
        return S_OK;
      };
      t.put_ProfileName = [](ICoreWebView2ControllerOptions3*, LPCWSTR) -> HRESULT { return S_OK; };
      t.put_IsInPrivateModeEnabled = [](ICoreWebView2ControllerOptions3*, BOOL) -> HRESULT {
        return S_OK;
      };
    });
    return table;
  }
  ControllerOptions() {
    table = table_of();
    kind = "ICoreWebView2ControllerOptions";
    destroy = destroy_as<ControllerOptions>;
    iids = {&IID_ICoreWebView2ControllerOptions, &IID_ICoreWebView2ControllerOptions2,
            &IID_ICoreWebView2ControllerOptions3};
  }
};

std::string color_text(const std::optional<COREWEBVIEW2_COLOR>& color) {
  if (!color)
    return "none";
  return std::to_string(color->A) + "," + std::to_string(color->R) + "," +
         std::to_string(color->G) + "," + std::to_string(color->B);
}

struct Environment : Object {
  static const ICoreWebView2Environment10Vtbl* table_of();

  Environment() {
    table = table_of();
    kind = "ICoreWebView2Environment";
    destroy = destroy_as<Environment>;
    iids = {&IID_ICoreWebView2Environment};
    if (!lacks("environment10"))
      for (const IID* iid : {&IID_ICoreWebView2Environment2, &IID_ICoreWebView2Environment3,
                             &IID_ICoreWebView2Environment4, &IID_ICoreWebView2Environment5,
                             &IID_ICoreWebView2Environment6, &IID_ICoreWebView2Environment7,
                             &IID_ICoreWebView2Environment8, &IID_ICoreWebView2Environment9,
                             &IID_ICoreWebView2Environment10})
        iids.push_back(iid);
  }

  // Makes the controller and its view, answered on a later turn as the runtime does.
  HRESULT make_controller(HWND parent, const std::optional<COREWEBVIEW2_COLOR>& background,
                          ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    if (handler == nullptr)
      return E_POINTER;
    note("controller options-background=" + color_text(background) +
         " parent=" + (::IsWindow(parent) ? "window" : "none") + " thread=" + thread_name());
    note(std::string("parent-state shown=") + (::IsWindowVisible(parent) ? "1" : "0") +
         " minimised=" + (::IsIconic(parent) ? "1" : "0") +
         " foreground=" + (::GetForegroundWindow() == parent ? "1" : "0"));
    add_ref_interface(handler);
    references.fetch_add(1);
    static int makings = 0;
    const int making = ++makings;
    later([this, parent, handler, making] {
      const auto& failing = script().failing_controllers;
      const HRESULT failure =
          failing.empty() || failing.contains(making) ? script().fail_controller : S_OK;
      if (FAILED(failure)) {
        handler->lpVtbl->Invoke(handler, failure, nullptr);
      } else {
        auto* controller = new Controller();
        controller->parent = parent;
        auto* view = new View();
        references.fetch_add(1);
        view->environment = this;
        view->controller = controller;
        controller->view = view;
        // The steps' view, held for them until a newer one comes.
        controller->references.fetch_add(1);
        if (g_controller)
          release_interface(interface_of<ICoreWebView2Controller>(g_controller));
        g_controller = controller;
        handler->lpVtbl->Invoke(handler, S_OK, interface_of<ICoreWebView2Controller>(controller));
        release_interface(interface_of<ICoreWebView2Controller>(controller));
        if (!std::exchange(g_progress.running, true))
          later(advance);
      }
      release_interface(handler);
      release_interface(interface_of<ICoreWebView2Environment>(this));
    });
    return S_OK;
  }
};

const ICoreWebView2Environment10Vtbl* Environment::table_of() {
  static const auto* table = make_table<ICoreWebView2Environment10Vtbl>([](auto& t) {
    t.CreateCoreWebView2Controller =
        [](ICoreWebView2Environment10* self, HWND parent,
           ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) -> HRESULT {
      return as<Environment>(self)->make_controller(parent, std::nullopt, handler);
    };
    t.CreateCoreWebView2ControllerOptions = [](ICoreWebView2Environment10*,
                                               ICoreWebView2ControllerOptions** out) -> HRESULT {
      *out = interface_of<ICoreWebView2ControllerOptions>(new ControllerOptions());
      return S_OK;
    };
    t.CreateCoreWebView2ControllerWithOptions =
        [](ICoreWebView2Environment10* self, HWND parent, ICoreWebView2ControllerOptions* options,
           ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) -> HRESULT {
      std::optional<COREWEBVIEW2_COLOR> background;
      if (options)
        background = as<ControllerOptions>(options)->background;
      return as<Environment>(self)->make_controller(parent, background, handler);
    };
    t.CreateWebResourceResponse = [](ICoreWebView2Environment10*, IStream* content, int status,
                                     LPCWSTR reason, LPCWSTR headers,
                                     ICoreWebView2WebResourceResponse** out) -> HRESULT {
      auto* response = new Response();
      response->status = status;
      response->reason = utf8(reason ? reason : L"");
      response->headers = utf8(headers ? headers : L"");
      if (content) {
        char buffer[65536];
        ULONG read = 0;
        while (SUCCEEDED(content->lpVtbl->Read(content, buffer, sizeof buffer, &read)) && read > 0)
          response->body += read;
      }
      *out = interface_of<ICoreWebView2WebResourceResponse>(response);
      return S_OK;
    };
    t.get_BrowserVersionString = [](ICoreWebView2Environment10*, LPWSTR* version) -> HRESULT {
      *version = co_text("120.0.2210.91");
      return S_OK;
    };
  });
  return table;
}

// ---- The steps ----

COREWEBVIEW2_PERMISSION_KIND permission_named(const std::string& name) {
  if (name == "microphone")
    return COREWEBVIEW2_PERMISSION_KIND_MICROPHONE;
  if (name == "camera")
    return COREWEBVIEW2_PERMISSION_KIND_CAMERA;
  if (name == "geolocation")
    return COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION;
  return COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION;
}

const char* permission_state(COREWEBVIEW2_PERMISSION_STATE state) {
  switch (state) {
    case COREWEBVIEW2_PERMISSION_STATE_ALLOW:
      return "allow";
    case COREWEBVIEW2_PERMISSION_STATE_DENY:
      return "deny";
    default:
      return "default";
  }
}

UINT key_named(const std::string& name) {
  static const std::map<std::string, UINT> keys = {{"F3", VK_F3},
                                                   {"F5", VK_F5},
                                                   {"F11", VK_F11},
                                                   {"F12", VK_F12},
                                                   {"LEFT", VK_LEFT},
                                                   {"RIGHT", VK_RIGHT},
                                                   {"ESCAPE", VK_ESCAPE},
                                                   {"RETURN", VK_RETURN},
                                                   {"TAB", VK_TAB},
                                                   {"BACK", VK_BACK},
                                                   {"BROWSER_BACK", VK_BROWSER_BACK},
                                                   {"ADD", VK_OEM_PLUS},
                                                   {"SUBTRACT", VK_OEM_MINUS}};
  if (const auto found = keys.find(name); found != keys.end())
    return found->second;
  return name.size() == 1 ? static_cast<UINT>(name[0]) : 0;
}

void press_key(Controller* controller, const std::string& words) {
  std::istringstream in(words);
  std::string name;
  in >> name;
  BYTE state[256] = {};
  ::GetKeyboardState(state);
  for (std::string modifier; in >> modifier;) {
    const int key = modifier == "ctrl" ? VK_CONTROL : modifier == "alt" ? VK_MENU : VK_SHIFT;
    state[key] = 0x80;
  }
  ::SetKeyboardState(state);
  auto* args = new KeyArgs(key_named(name));
  controller->accelerator_key_pressed.raise(
      interface_of<ICoreWebView2Controller>(controller),
      interface_of<ICoreWebView2AcceleratorKeyPressedEventArgs>(args));
  note("key " + words + " handled=" + (args->handled ? "1" : "0"));
  release_interface(interface_of<ICoreWebView2AcceleratorKeyPressedEventArgs>(args));
  std::memset(state, 0, sizeof state);
  ::SetKeyboardState(state);
}

void fail(View* view, const std::string& what) {
  const auto kind = what == "render-exited" ? COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED
                    : what == "render-unresponsive"
                        ? COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE
                        : COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
  auto* args = new FailedArgs(kind);
  view->references.fetch_add(1);
  // The browser's end takes the view with it before anyone hears of it.
  if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED)
    view->gone = true;
  view->process_failed.raise(view->self(), interface_of<ICoreWebView2ProcessFailedEventArgs>(args));
  release_interface(interface_of<ICoreWebView2ProcessFailedEventArgs>(args));
  release_interface(view->self());
}

// Runs the steps in turn until one waits; called on a turn of its own.
void advance() {
  g_progress.waiting = false;
  while (!script().steps.empty()) {
    const Step step = script().steps.front();
    View* view = g_controller ? g_controller->view : nullptr;
    if (step.verb == "wait-loaded") {
      if (g_progress.loads <= g_progress.loads_waited) {
        g_progress.waiting = true;
        return;
      }
      g_progress.loads_waited = g_progress.loads;
    } else if (step.verb == "wait-posted") {
      auto& posted = g_progress.posted;
      const auto found = std::find_if(
          posted.begin() + static_cast<std::ptrdiff_t>(g_progress.posted_from), posted.end(),
          [&](const std::string& text) { return text.find(step.rest) != std::string::npos; });
      if (found == posted.end()) {
        g_progress.waiting = true;
        return;
      }
      g_progress.posted_from = static_cast<std::size_t>(found - posted.begin()) + 1;
    } else if (step.verb == "wait-answered") {
      const auto found = g_progress.answered.find(step.rest);
      if (found == g_progress.answered.end()) {
        g_progress.waiting = true;
        return;
      }
      g_progress.answered.erase(found);
    } else if (step.verb == "close") {
      ::PostMessageW(g_controller->parent, WM_CLOSE, 0, 0);
    } else if (step.verb == "move") {
      std::istringstream in(step.rest);
      int x = 0;
      int y = 0;
      in >> x >> y;
      note("move " + step.rest);
      ::SetWindowPos(g_controller->parent, nullptr, x, y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (step.verb == "clock") {
      note("clock " + step.rest);
      ::SetEnvironmentVariableW(L"KOVRA_TEST_WINDOW_CLOCK_MS", utf16(step.rest).c_str());
    } else if (step.verb == "background-now") {
      note("background-now=" + environment_value(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR"));
    } else if (step.verb == "key") {
      press_key(g_controller, step.rest);
    } else if (!view || view->gone) {
      note("no view for " + step.verb);
    } else if (step.verb == "message" || step.verb == "message-from") {
      std::string from = view->source;
      std::string text = step.rest;
      if (step.verb == "message-from") {
        from = step.rest.substr(0, step.rest.find(' '));
        text = step.rest.substr(from.size() + 1);
      }
      auto* args = new MessageArgs(from, text);
      view->message_received.raise(view->self(),
                                   interface_of<ICoreWebView2WebMessageReceivedEventArgs>(args));
      release_interface(interface_of<ICoreWebView2WebMessageReceivedEventArgs>(args));
    } else if (step.verb == "navigate") {
      view->load(step.rest);
    } else if (step.verb == "new-window") {
      auto* args = new NewWindowArgs(step.rest);
      view->new_window_requested.raise(
          view->self(), interface_of<ICoreWebView2NewWindowRequestedEventArgs>(args));
      note("new-window " + step.rest + " handled=" + (args->handled ? "1" : "0"));
      release_interface(interface_of<ICoreWebView2NewWindowRequestedEventArgs>(args));
    } else if (step.verb == "permission") {
      auto* args = new PermissionArgs(view->source, permission_named(step.rest));
      view->permission_requested.raise(
          view->self(), interface_of<ICoreWebView2PermissionRequestedEventArgs>(args));
      note("permission " + step.rest + " " + permission_state(args->state));
      release_interface(interface_of<ICoreWebView2PermissionRequestedEventArgs>(args));
    } else if (step.verb == "request") {
      view->request(step.rest, false, nullptr);
    } else if (step.verb == "request-and-close") {
      view->request(step.rest, false, nullptr);
      // Closed within this turn: no job of the program runs in between.
      ::SendMessageW(g_controller->parent, WM_CLOSE, 0, 0);
    } else if (step.verb == "fail") {
      note("fail " + step.rest);
      fail(view, step.rest);
    } else {
      note("unknown step " + step.verb);
    }
    script().steps.pop_front();
  }
}

}  // namespace

// The loader's entry into the runtime's client library.
extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE
CreateWebViewEnvironmentWithOptionsInternal(
    bool, int, PCWSTR user_data_folder, IUnknown*,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  APTTYPE apartment{};
  APTTYPEQUALIFIER qualifier{};
  const HRESULT got = ::CoGetApartmentType(&apartment, &qualifier);
  const std::string apartment_name = FAILED(got)                    ? "none"
                                     : apartment == APTTYPE_STA     ? "sta"
                                     : apartment == APTTYPE_MAINSTA ? "sta"
                                                                    : "other";
  note("environment apartment=" + apartment_name +
       " folder=" + utf8(user_data_folder ? user_data_folder : L"") +
       " background=" + environment_value(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR"));
  // As the runtime does: its objects live in a single-threaded apartment.
  if (got == CO_E_NOTINITIALIZED)
    return CO_E_NOTINITIALIZED;
  static int calls = 0;
  if (FAILED(script().refuse_environment) && ++calls >= script().refused_from)
    return script().refuse_environment;
  if (handler == nullptr)
    return E_POINTER;
  make_jobs_window();
  add_ref_interface(handler);
  later([handler] {
    const HRESULT failure = script().fail_environment;
    if (FAILED(failure)) {
      handler->lpVtbl->Invoke(handler, failure, nullptr);
    } else {
      auto* environment = new Environment();
      handler->lpVtbl->Invoke(handler, S_OK, interface_of<ICoreWebView2Environment>(environment));
      release_interface(interface_of<ICoreWebView2Environment>(environment));
    }
    release_interface(handler);
  });
  return S_OK;
}
