#include "config/ui/config_section_controller.h"

#include <gtest/gtest.h>

TEST(ConfigSectionController, TakesItsSectionFromTheAddress) {
    ConfigSectionController controller;
    controller.setAddress(QStringLiteral("/settings/lora"));
    EXPECT_EQ(controller.address(), QStringLiteral("/settings/lora"));
}
