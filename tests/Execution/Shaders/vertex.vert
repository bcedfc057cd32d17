#version 450
// Not a compute shader: the host refuses to run it.
void main() {
    gl_Position = vec4(0.0);
}
