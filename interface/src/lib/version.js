// The program's version, put in by the build from the program's configuration.
/* global __TAVRENOK_VERSION__ */
export const appVersion = __TAVRENOK_VERSION__;
