#version 450
// A vertex stage as the translator lays one out: the support buffer at
// binding 0, a constant buffer at binding 1, float and integer attributes,
// and a float and a flat integer output for the fragment stage.
layout(location = 0) in vec4 in_position;
layout(location = 1) in ivec2 in_index;
layout(location = 3) in uvec4 in_mask;

layout(std140, set = 0, binding = 0) uniform support_block { vec4 viewport_size; } support;
layout(std140, set = 0, binding = 1) uniform vp_c1_block { vec4 data[4096]; } vp_c1;

layout(location = 0) out vec4 out_colour;
layout(location = 1) flat out int out_index;

void main() {
    gl_Position = in_position * vp_c1.data[0] / support.viewport_size.x;
    out_colour = vec4(in_mask) * vp_c1.data[in_index.x];
    out_index = in_index.y;
}
