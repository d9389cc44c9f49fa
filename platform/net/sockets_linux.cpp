#include <unistd.h>

#include "platform/net/sockets.h"

namespace kovra::platform {

void close_socket(SocketHandle socket) {
  if (socket >= 0)
    ::close(socket);
}

}  // namespace kovra::platform
