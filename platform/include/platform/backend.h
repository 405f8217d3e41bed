// What a backend provides; the linked backend library defines these.
#pragma once

#include <memory>

#include "platform/app.h"
#include "platform/log.h"
#include "platform/services.h"

namespace platform {

std::unique_ptr<AppBuilder> create_app_builder();

std::unique_ptr<Plugin> single_instance_plugin(SecondInstanceCallback on_second_instance);
std::unique_ptr<Plugin> deep_link_plugin();
std::unique_ptr<Plugin> notification_plugin();
std::unique_ptr<Plugin> opener_plugin();
std::unique_ptr<Plugin> log_plugin(log::Level max_level);

}  // namespace platform
