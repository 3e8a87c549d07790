#pragma once
// OpenGL 3.3 core, called through the system's libGL, which resolves every core entry
// point once a context is current.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
