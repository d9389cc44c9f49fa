#include "app/win32/webview2/com_object.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace kovra::app {
namespace {

// An interface of the handlers' shape: IUnknown and one Invoke.
struct ITestCallback : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(int value, const wchar_t* text) = 0;

 protected:
  ~ITestCallback() = default;
};
constexpr IID IID_ITestCallback = {
    0x5b8e5a41, 0x2c7d, 0x4f0e, {0x9a, 0x61, 0x3d, 0x07, 0xc2, 0x4e, 0x11, 0x9b}};

using TestHandler = ComHandler<ITestCallback>;

TEST(ComHandlerTest, AnswersItsOwnInterfacesAndNoOther) {
  const auto handler =
      TestHandler::make(IID_ITestCallback, [](int, const wchar_t*) { return S_OK; });
  struct Case {
    const IID* iid;
    HRESULT result;
  };
  for (const Case& c : {Case{&IID_IUnknown, S_OK}, Case{&IID_ITestCallback, S_OK},
                        Case{&IID_IDispatch, E_NOINTERFACE}, Case{&IID_IStream, E_NOINTERFACE}}) {
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(handler->QueryInterface(*c.iid, &object), c.result);
    if (c.result == S_OK) {
      // One object, one identity: every answer is the same pointer, with a reference added.
      EXPECT_EQ(object, static_cast<void*>(handler.get()));
      EXPECT_EQ(static_cast<IUnknown*>(object)->Release(), 1U);
    } else {
      EXPECT_EQ(object, nullptr);
    }
  }
  EXPECT_EQ(handler->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
}

TEST(ComHandlerTest, CountsReferencesAndGoesWithTheLast) {
  auto held = std::make_shared<int>(7);
  const std::weak_ptr<int> watch = held;
  auto owned = TestHandler::make(IID_ITestCallback,
                                 [held = std::move(held)](int, const wchar_t*) { return S_OK; });
  EXPECT_EQ(owned->AddRef(), 2U);
  EXPECT_EQ(owned->AddRef(), 3U);
  EXPECT_EQ(owned->Release(), 2U);
  EXPECT_EQ(owned->Release(), 1U);
  EXPECT_FALSE(watch.expired());
  owned.reset();
  EXPECT_TRUE(watch.expired());
}

TEST(ComHandlerTest, InvokeCallsTheFunctionAndKeepsExceptionsIn) {
  int seen = 0;
  std::wstring text;
  const auto handler = TestHandler::make(IID_ITestCallback, [&](int value, const wchar_t* given) {
    seen = value;
    text = given;
    return value == 3 ? S_FALSE : S_OK;
  });
  EXPECT_EQ(handler->Invoke(3, L"три"), S_FALSE);
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(text, L"три");
  const auto throwing = TestHandler::make(
      IID_ITestCallback, [](int, const wchar_t*) -> HRESULT { throw std::runtime_error("no"); });
  EXPECT_EQ(throwing->Invoke(1, L""), E_FAIL);
}

TEST(ComPtrTest, CopiesAddAReferenceAndMovesDoNot) {
  auto first = TestHandler::make(IID_ITestCallback, [](int, const wchar_t*) { return S_OK; });
  ITestCallback* raw = first.get();
  const auto count = [raw] {
    raw->AddRef();
    return raw->Release();
  };
  EXPECT_EQ(count(), 1U);
  {
    const ComPtr<ITestCallback> copy = first;
    EXPECT_EQ(count(), 2U);
    ComPtr<ITestCallback> moved = std::move(first);
    EXPECT_EQ(count(), 2U);
    EXPECT_FALSE(first);
    const auto retained = ComPtr<ITestCallback>::retain(raw);
    EXPECT_EQ(count(), 3U);
    first = std::move(moved);
  }
  EXPECT_EQ(count(), 1U);
  // An out-parameter's place releases what was held.
  auto other = ComPtr<ITestCallback>::retain(raw);
  EXPECT_EQ(count(), 2U);
  EXPECT_EQ(*other.put(), nullptr);
  EXPECT_EQ(count(), 1U);
}

TEST(ComPtrTest, QueryGivesTheInterfaceOrNothing) {
  const auto handler =
      TestHandler::make(IID_ITestCallback, [](int, const wchar_t*) { return S_OK; });
  const auto unknown = handler.query<IUnknown>(IID_IUnknown);
  ASSERT_TRUE(unknown);
  EXPECT_EQ(static_cast<void*>(unknown.get()), static_cast<void*>(handler.get()));
  EXPECT_FALSE(handler.query<IStream>(IID_IStream));
  EXPECT_FALSE(ComPtr<ITestCallback>().query<IUnknown>(IID_IUnknown));
}

}  // namespace
}  // namespace kovra::app
