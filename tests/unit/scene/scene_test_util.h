#pragma once
#include <cstdint>

#include "scene/scene.h"

namespace ostrelws::test {

// What ADD_OBJECT does to the scene.
void add_object(Scene& scene, uint16_t id, int obj_type, uint16_t after_id);

// Each list starts with its root, every non-root object sits in exactly one list
// that obj_root names, every listed id is an object, and the type counts match.
void expect_tree_invariants(const Scene& scene);

}  // namespace ostrelws::test
