// Echo requests on Windows through the ICMP helper: one handle per sender, each request waited for
// on the calling thread.

#include "platform/os/win32/icmp.h"

#include <cstddef>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

#include "platform/os/network_answers.h"
#include "platform/os/win32/facilities.h"
#include "platform/os/windows_calls.h"

namespace kovra::platform {

// The reader of network_answers.h follows the system's own layout.
static_assert(sizeof(ICMP_ECHO_REPLY) == EchoReplyLayout::kSize);
static_assert(offsetof(ICMP_ECHO_REPLY, Address) == EchoReplyLayout::kAddress);
static_assert(offsetof(ICMP_ECHO_REPLY, Status) == EchoReplyLayout::kStatus);

namespace {

class Win32EchoHandle final : public EchoHandle {
 public:
  Win32EchoHandle(HANDLE handle, IcmpSend send) : handle_(handle), send_(send) {}
  Win32EchoHandle(const Win32EchoHandle&) = delete;
  Win32EchoHandle& operator=(const Win32EchoHandle&) = delete;
  ~Win32EchoHandle() override { ::IcmpCloseHandle(handle_); }

  std::optional<EchoReply> send(const core::Ipv4Address& destination, std::uint8_t ttl,
                                std::string_view payload, std::uint32_t timeout_ms) override {
    if (payload.size() > std::numeric_limits<WORD>::max())
      return std::nullopt;
    IPAddr address = 0;
    std::memcpy(&address, destination.octets.data(), sizeof address);
    const EchoRequest asked = echo_request(ttl, payload.size());
    IP_OPTION_INFORMATION options{};
    options.Ttl = asked.ttl;
    options.Tos = asked.tos;
    options.Flags = asked.flags;
    // The request's data is only read, though the call's parameter is not const.
    std::vector<char> request(payload.begin(), payload.end());
    std::vector<std::byte> reply(asked.reply_bytes);
    const DWORD replies = send_(handle_, nullptr, nullptr, nullptr, address, request.data(),
                                static_cast<WORD>(request.size()), &options, reply.data(),
                                static_cast<DWORD>(reply.size()), timeout_ms);
    return echo_reply_from(replies, reply);
  }

 private:
  HANDLE handle_;
  IcmpSend send_;
};

class Win32IcmpEcho final : public IcmpEcho {
 public:
  explicit Win32IcmpEcho(IcmpSend send) : send_(send) {}
  std::unique_ptr<EchoHandle> open() const override {
    HANDLE handle = ::IcmpCreateFile();
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr)
      return nullptr;
    return std::make_unique<Win32EchoHandle>(handle, send_);
  }

 private:
  IcmpSend send_;
};

}  // namespace

std::shared_ptr<const IcmpEcho> win32_icmp_echo() {
  return win32_icmp_echo_through(&::IcmpSendEcho2);
}

std::shared_ptr<const IcmpEcho> win32_icmp_echo_through(IcmpSend send) {
  return std::make_shared<Win32IcmpEcho>(send);
}

}  // namespace kovra::platform
