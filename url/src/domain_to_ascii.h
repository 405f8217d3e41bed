// Domain to ASCII (UTS #46 through ICU) with our failure descriptions.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace url::detail {

std::expected<std::string, std::string_view> to_ascii_domain(std::string_view domain,
                                                             bool be_strict);

}  // namespace url::detail
