#version 450
// Writes the viewport mask, whose capability lavapipe does not offer, and
// the outputs pipeline_fragment.frag reads.
#extension GL_NV_viewport_array2 : require
layout(location = 0) out vec4 out_colour;
layout(location = 1) flat out int out_index;

void main() {
    gl_Position = vec4(0.0);
    gl_ViewportMask[0] = 1;
    out_colour = vec4(1.0);
    out_index = 0;
}
