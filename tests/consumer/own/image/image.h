// The user's own image/image.h, on the consumer's include path before the
// library's. Were a library header to reach a generic "image/image.h", it
// would find this one and not compile; were the library's include path to
// hold an image/ folder ahead of this one, the consumer would not see
// consumer_image below.
#pragma once

namespace consumer_image {
constexpr int marker = 42;
}
