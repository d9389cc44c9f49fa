#include <winsock2.h>

#include "platform/net/sockets.h"

namespace kovra::platform {

void close_socket(SocketHandle socket) {
  if (socket != kNoSocket)
    ::closesocket(socket);
}

}  // namespace kovra::platform
