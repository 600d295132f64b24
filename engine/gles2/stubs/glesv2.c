/* A link stub of libGLESv2: the names of the functions the device library calls, so that it links
   on a machine that has no libGLESv2 (as the NDK links against stub libraries of its own). It is
   never loaded to run: on a device the system's libGLESv2 is. Nothing here is called. */

void glCreateShader(void) {}
void glShaderSource(void) {}
void glCompileShader(void) {}
void glGetShaderiv(void) {}
void glGetShaderInfoLog(void) {}
void glDeleteShader(void) {}
void glCreateProgram(void) {}
void glAttachShader(void) {}
void glLinkProgram(void) {}
void glGetProgramiv(void) {}
void glGetAttribLocation(void) {}
void glGetUniformLocation(void) {}
void glGenBuffers(void) {}
void glBindBuffer(void) {}
void glBufferData(void) {}
void glGetError(void) {}
void glDeleteProgram(void) {}
void glDeleteBuffers(void) {}
void glViewport(void) {}
void glClearColor(void) {}
void glClear(void) {}
void glUseProgram(void) {}
void glUniform1i(void) {}
void glActiveTexture(void) {}
void glEnable(void) {}
void glDisable(void) {}
void glScissor(void) {}
void glBlendFuncSeparate(void) {}
void glEnableVertexAttribArray(void) {}
void glVertexAttribPointer(void) {}
void glBindTexture(void) {}
void glDrawElements(void) {}
void glGenTextures(void) {}
void glPixelStorei(void) {}
void glTexImage2D(void) {}
void glTexParameteri(void) {}
void glDeleteTextures(void) {}
