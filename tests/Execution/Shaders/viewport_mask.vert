#version 450
// Writes the viewport mask, whose capability lavapipe does not offer.
#extension GL_NV_viewport_array2 : require
void main() {
    gl_Position = vec4(0.0);
    gl_ViewportMask[0] = 1;
}
