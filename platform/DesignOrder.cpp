#include "platform/DesignOrder.h"

#include <algorithm>
#include <cstddef>

namespace fennelpad::platform {

namespace {

class BuildOrder {
public:
    explicit BuildOrder(const FormDesign& design)
        : controls_(design.controls), reached_(controls_.size(), false), built_(controls_.size(), false) {}

    std::vector<BuildStep> steps() {
        for (std::size_t i = 0; i < controls_.size(); ++i) visit(i);
        return std::move(steps_);
    }

private:
    void visit(std::size_t index) {
        if (reached_[index]) return;
        reached_[index] = true;
        const int container = controls_[index].container;
        const bool inside = container >= 0 && static_cast<std::size_t>(container) < controls_.size() &&
                            static_cast<std::size_t>(container) != index;
        if (inside) visit(static_cast<std::size_t>(container));
        const bool ready = inside && built_[static_cast<std::size_t>(container)];
        steps_.push_back({static_cast<int>(index), ready ? container : kNoContainer});
        built_[index] = true;
    }

    const std::vector<ControlDesign>& controls_;
    std::vector<bool> reached_;
    std::vector<bool> built_;
    std::vector<BuildStep> steps_;
};

}  // namespace

std::vector<BuildStep> buildOrder(const FormDesign& design) { return BuildOrder(design).steps(); }

std::vector<int> tabOrder(const FormDesign& design) {
    std::vector<int> order;
    for (std::size_t i = 0; i < design.controls.size(); ++i) {
        const ControlDesign& control = design.controls[i];
        if (control.tabIndex >= 0 && control.kind != ControlKind::Timer) order.push_back(static_cast<int>(i));
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return design.controls[static_cast<std::size_t>(a)].tabIndex <
               design.controls[static_cast<std::size_t>(b)].tabIndex;
    });
    return order;
}

}  // namespace fennelpad::platform
