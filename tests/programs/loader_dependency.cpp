// A library that another one needs (loader_dependent.cpp), for the tests of where the loader looks
// for a library's dependencies. Windows only.

extern "C" __declspec(dllexport) int kovra_dependency_value() {
  return 7;
}
