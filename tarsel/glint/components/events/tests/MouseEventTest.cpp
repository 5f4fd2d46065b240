// ctest-label: subsystem-11
#include <gtest/gtest.h>

#include "tarsel/glint/components/events/MouseEvent.h"

using tarsel::glint::Point2D;
using tarsel::glint::components::events::MouseEvent;

TEST(MouseEventTest, DefaultEventIsEmptyAndPrintsUnknownType) {
    MouseEvent event;
    EXPECT_EQ(event.getSource(), nullptr);
    EXPECT_EQ(event.getType(), 0);
    EXPECT_EQ(event.getButtons(), 0);
    EXPECT_FALSE(event.isDelivered());
    EXPECT_EQ(event.toString(), "MouseEvent(no source, Point2D(0, 0), UNKNOWN_EVENT, 0, 0)");
}

TEST(MouseEventTest, EventWithoutSourceHasScreenLocationZero) {
    MouseEvent event(Point2D(3.5, 4), MouseEvent::BUTTON_LEFT, MouseEvent::GLINT_MOUSE_PRESSED);
    EXPECT_EQ(event.getLocation(), Point2D(3.5, 4));
    EXPECT_EQ(event.getLocationOnRoot(), Point2D(0, 0));
    EXPECT_EQ(event.getWheelRotation(), 0.0f);
    EXPECT_EQ(event.paramString(), "no source, Point2D(3.5, 4), GLINT_MOUSE_PRESSED, 1, 0");
}

TEST(MouseEventTest, TypeNamesFollowTheBitsInTableOrder) {
    struct Case {
        int type;
        const char* names;
    };
    const Case cases[] = {
        {1, "GLINT_MOUSE_CLICKED"},
        {3, "GLINT_MOUSE_CLICKEDGLINT_MOUSE_DRAGGED"},
        {4 | 8, "GLINT_MOUSE_ENTEREDGLINT_MOUSE_EXITED"},
        {16, "GLINT_MOUSE_MOVED"},
        {64 | 32, "GLINT_MOUSE_PRESSEDGLINT_MOUSE_RELEASED"},
        {128, "GLINT_MOUSE_WHEEL"},
        {256 | 1024, ""},
        {0, "UNKNOWN_EVENT"},
    };
    for (const Case& c : cases) {
        MouseEvent event(Point2D(1, 2), 0, c.type);
        EXPECT_EQ(event.toString(), std::string("MouseEvent(no source, Point2D(1, 2), ") + c.names + ", 0, 0)")
            << c.type;
    }
}

TEST(MouseEventTest, WheelRotationAndDeliveredFlagTravelWithCopies) {
    MouseEvent event(Point2D(0.25, -7), MouseEvent::BUTTON_RIGHT, MouseEvent::GLINT_MOUSE_WHEEL);
    event.setWheelRotation(-1.5f);
    event.setDelivered();
    MouseEvent copy = event;
    EXPECT_TRUE(copy.isDelivered());
    EXPECT_EQ(copy.getWheelRotation(), -1.5f);
    EXPECT_EQ(copy.toString(), "MouseEvent(no source, Point2D(0.25, -7), GLINT_MOUSE_WHEEL, 2, -1.5)");
}
