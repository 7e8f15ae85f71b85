// Overload dispatch cache of the SWIG-generated Python wrappers.
//
// Included by add_dispatch_cache.py into the wrapper translation unit, after
// SWIG's runtime, so it uses SwigPyObject, swig_type_info and swig_module of that
// unit. Everything here has internal linkage: each extension module keeps its
// own caches and switch.
//
// A dispatcher's choice depends on the arguments' types only when every
// argument is a class proxy: the class checks look at the proxy's type
// descriptor (and its cast list), and the number and string checks answer from
// the Python type of an object that is not a number or string. So the choice of
// SWIG's ordered trial for one tuple of (Python type, descriptor) pairs is the
// choice for every later call with the same pairs, as long as
//  - no proxy carries a chain of further proxies or a null address (the checks
//    may look at those), and
//  - no other module has joined the type table since (joining can add entries
//    to the cast lists of shared descriptors).
// The cache holds a reference to every Python type in its keys, so a type
// object's address cannot be reused for another type while it is a key.
#ifndef MERIDEX_PYTHON_DISPATCH_CACHE_H
#define MERIDEX_PYTHON_DISPATCH_CACHE_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// SWIG writes its wrapper functions inside an extern "C" block.
extern "C++" {
// Shared by the units of a wrapper split into several (inline state, one copy per module).
namespace dispatch_cache __attribute__((visibility("hidden"))) {

constexpr int kMiss = -1;     // the ordered trial decides
constexpr int kNoMatch = -2;  // cached: the ordered trial found no variant

// Lookup states.
constexpr int kNotCacheable = 0;
constexpr int kCacheableMiss = 1;
constexpr int kHit = 2;

inline bool enabled = true;
inline bool dry_run = false;

// Capacity bounds of one dispatcher's table (entries, a power of two). A full
// table starts over rather than growing without end with ever new Python types.
constexpr std::uint32_t kInitialCapacity = 16;
constexpr std::uint32_t kMaxCapacity = 1024;

template <int N>
struct Key {
  PyTypeObject *cls[N];
  swig_type_info *desc[N];
  Py_ssize_t argc;
  std::uint64_t hash;

  bool operator==(const Key &other) const {
    if (hash != other.hash || argc != other.argc) return false;
    for (int i = 0; i < N; ++i) {
      if (cls[i] != other.cls[i] || desc[i] != other.desc[i]) return false;
    }
    return true;
  }
};

template <int N>
struct Entry {
  Key<N> key;
  int variant;
  bool used;
};

// One per dispatcher, at namespace scope, zero-initialised.
template <int N>
struct Cache {
  Entry<N> *slots;
  std::uint32_t capacity;
  std::uint32_t count;
  std::size_t epoch;
};

// One per dispatcher call, on the stack.
template <int N>
struct Lookup {
  Key<N> key;
  int state = kNotCacheable;
};

// Modules only ever join the ring of type tables, so its length tells whether
// cast lists may have changed.
inline std::size_t type_table_epoch() {
  std::size_t length = 1;
  for (swig_module_info *m = swig_module.next; m && m != &swig_module; m = m->next) ++length;
  return length;
}

// The proxy object that SWIG's type checks would find for `o`, or null when
// finding it would take more than the instance dictionary (such objects take
// the ordered trial). Numbers and strings never count as proxies.
inline SwigPyObject *proxy_of(PyObject *o) {
  if (o == Py_None) return nullptr;
  PyTypeObject *cls = Py_TYPE(o);
  if (PyType_FastSubclass(cls, Py_TPFLAGS_LONG_SUBCLASS | Py_TPFLAGS_UNICODE_SUBCLASS |
                                   Py_TPFLAGS_BYTES_SUBCLASS | Py_TPFLAGS_TUPLE_SUBCLASS |
                                   Py_TPFLAGS_LIST_SUBCLASS | Py_TPFLAGS_DICT_SUBCLASS) ||
      cls == &PyFloat_Type) {
    return nullptr;
  }
  if (SwigPyObject_Check(o)) return reinterpret_cast<SwigPyObject *>(o);
  PyObject **dict = _PyObject_GetDictPtr(o);
  if (!dict || !*dict) return nullptr;
  PyObject *self = PyDict_GetItem(*dict, SWIG_This());
  if (!self || !SwigPyObject_Check(self)) return nullptr;
  return reinterpret_cast<SwigPyObject *>(self);
}

// A Python type whose instances the number and string checks could accept
// depending on their value.
inline bool value_checked_type(PyTypeObject *cls) {
  return PyType_FastSubclass(cls, Py_TPFLAGS_LONG_SUBCLASS | Py_TPFLAGS_UNICODE_SUBCLASS |
                                      Py_TPFLAGS_BYTES_SUBCLASS) ||
         PyType_IsSubtype(cls, &PyFloat_Type) || PyType_IsSubtype(cls, &PyComplex_Type);
}

inline std::uint64_t mix(std::uint64_t h, const void *p) {
  h ^= static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
  h *= 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

template <int N>
void clear(Cache<N> &cache) {
  // Detach first: dropping a type may run arbitrary code that dispatches again.
  Entry<N> *slots = cache.slots;
  std::uint32_t capacity = cache.capacity;
  cache.slots = nullptr;
  cache.capacity = 0;
  cache.count = 0;
  if (!slots) return;
  for (std::uint32_t i = 0; i < capacity; ++i) {
    if (!slots[i].used) continue;
    for (Py_ssize_t a = 0; a < slots[i].key.argc; ++a) Py_DECREF(slots[i].key.cls[a]);
  }
  std::free(slots);
}

template <int N>
Entry<N> *slot_for(Entry<N> *slots, std::uint32_t capacity, const Key<N> &key) {
  std::uint32_t mask = capacity - 1;
  for (std::uint32_t i = static_cast<std::uint32_t>(key.hash) & mask;; i = (i + 1) & mask) {
    if (!slots[i].used || slots[i].key == key) return &slots[i];
  }
}

// Fills the lookup key from the arguments and answers the cached variant, kNoMatch,
// or kMiss.
template <int N>
int find(Cache<N> &cache, Lookup<N> &lookup, Py_ssize_t argc, PyObject **argv) {
  lookup.state = kNotCacheable;
  if (!enabled || argc < 1 || argc > N) return kMiss;
  Key<N> &key = lookup.key;
  std::uint64_t h = static_cast<std::uint64_t>(argc);
  for (Py_ssize_t i = 0; i < argc; ++i) {
    SwigPyObject *proxy = proxy_of(argv[i]);
    if (!proxy || !proxy->ptr || proxy->next) return kMiss;
    key.cls[i] = Py_TYPE(argv[i]);
    key.desc[i] = proxy->ty;
    h = mix(mix(h, key.cls[i]), key.desc[i]);
  }
  for (Py_ssize_t i = argc; i < N; ++i) {
    key.cls[i] = nullptr;
    key.desc[i] = nullptr;
  }
  key.argc = argc;
  key.hash = h;
  lookup.state = kCacheableMiss;
  if (!cache.slots) return kMiss;
  if (cache.epoch != type_table_epoch()) {
    clear(cache);
    return kMiss;
  }
  Entry<N> *entry = slot_for(cache.slots, cache.capacity, key);
  if (!entry->used) return kMiss;
  lookup.state = kHit;
  return entry->variant;
}

template <int N>
void remember(Cache<N> &cache, Lookup<N> &lookup, int variant) {
  const Key<N> &key = lookup.key;
  lookup.state = kNotCacheable;
  for (Py_ssize_t i = 0; i < key.argc; ++i) {
    if (value_checked_type(key.cls[i])) return;
  }
  std::size_t epoch = type_table_epoch();
  if (cache.slots && cache.epoch != epoch) clear(cache);
  if (cache.slots && (cache.count + 1) * 2 > cache.capacity) {
    if (cache.capacity >= kMaxCapacity) {
      clear(cache);
    } else {
      std::uint32_t capacity = cache.capacity * 2;
      auto *slots = static_cast<Entry<N> *>(std::calloc(capacity, sizeof(Entry<N>)));
      if (!slots) return;
      for (std::uint32_t i = 0; i < cache.capacity; ++i) {
        if (cache.slots[i].used) *slot_for(slots, capacity, cache.slots[i].key) = cache.slots[i];
      }
      std::free(cache.slots);
      cache.slots = slots;
      cache.capacity = capacity;
    }
  }
  if (!cache.slots) {
    cache.slots = static_cast<Entry<N> *>(std::calloc(kInitialCapacity, sizeof(Entry<N>)));
    if (!cache.slots) return;
    cache.capacity = kInitialCapacity;
    cache.count = 0;
    cache.epoch = epoch;
  }
  Entry<N> *entry = slot_for(cache.slots, cache.capacity, key);
  if (entry->used) return;
  entry->key = key;
  entry->variant = variant;
  entry->used = true;
  ++cache.count;
  for (Py_ssize_t i = 0; i < key.argc; ++i) Py_INCREF(key.cls[i]);
}

// Called with the variant the ordered trial chose (or took from the cache).
// Answers whether this is a dry run that must not call the variant.
template <int N>
bool settle(Cache<N> &cache, Lookup<N> &lookup, int variant, bool pure) {
  if (lookup.state == kCacheableMiss && pure && !PyErr_Occurred()) remember(cache, lookup, variant);
  return dry_run;
}

// Called on the failure path. Only a trial that ended without any error pending
// is remembered as finding nothing: the failure path then behaves the same for
// every later call with that key.
template <int N>
bool settle_no_match(Cache<N> &cache, Lookup<N> &lookup, bool pure) {
  if (PyErr_Occurred()) return false;
  if (lookup.state == kCacheableMiss && pure) remember(cache, lookup, kNoMatch);
  return dry_run;
}

template <int N>
PyObject *dry_run_answer(int variant, const Lookup<N> &lookup) {
  return Py_BuildValue("(iO)", variant, lookup.state == kHit ? Py_True : Py_False);
}

// Tables written by add_dispatch_cache.py, for the test functions below.
struct ParamInfo {
  const char *kind;        // "class", "object", "int", "double", "string", ..., "other", "any"
  swig_type_info **desc;   // the class checks' descriptor slot, else null
};
struct VariantInfo {
  int number;              // N of _wrap_NAME__SWIG_N
  int argc;
  const ParamInfo *params;
};
struct DispatcherInfo {
  const char *name;
  PyObject *(*function)(PyObject *, PyObject *);
  const VariantInfo *variants;  // in the order of the trial
  int count;
};

inline const DispatcherInfo *dispatchers = nullptr;

// _dispatch_cache_enable(flag): switches the cached path on or off; answers the
// previous setting.
inline PyObject *enable_function(PyObject *, PyObject *flag) {
  int on = PyObject_IsTrue(flag);
  if (on < 0) return nullptr;
  bool previous = enabled;
  enabled = on != 0;
  return PyBool_FromLong(previous);
}

// _dispatch_cache_dispatchers(): {name: [(variant, argc, ((kind, descriptor), ...)), ...]}
// with the variants in the order of the trial.
inline PyObject *dispatchers_function(PyObject *, PyObject *) {
  PyObject *result = PyDict_New();
  if (!result) return nullptr;
  for (const DispatcherInfo *d = dispatchers; d && d->name; ++d) {
    PyObject *variants = PyList_New(d->count);
    if (!variants || PyDict_SetItemString(result, d->name, variants) < 0) {
      Py_XDECREF(variants);
      Py_DECREF(result);
      return nullptr;
    }
    Py_DECREF(variants);
    for (int v = 0; v < d->count; ++v) {
      const VariantInfo &info = d->variants[v];
      PyObject *params = PyTuple_New(info.argc);
      if (!params) {
        Py_DECREF(result);
        return nullptr;
      }
      for (int p = 0; p < info.argc; ++p) {
        const ParamInfo &param = info.params[p];
        PyObject *item = param.desc && *param.desc
                             ? Py_BuildValue("(ss)", param.kind, (*param.desc)->name)
                             : Py_BuildValue("(sO)", param.kind, Py_None);
        if (!item) {
          Py_DECREF(params);
          Py_DECREF(result);
          return nullptr;
        }
        PyTuple_SET_ITEM(params, p, item);
      }
      PyObject *row = Py_BuildValue("(iiN)", info.number, info.argc, params);
      if (!row) {
        Py_DECREF(result);
        return nullptr;
      }
      PyList_SET_ITEM(variants, v, row);
    }
  }
  return result;
}

// Stand-in object for fake proxies; dry runs never read through the address.
inline char fake_object[64];

// _dispatch_cache_choose(name, args[, fakes]): runs the dispatcher `name` on the
// tuple `args` without calling any variant and answers (variant, from_cache),
// variant -1 when none fits. `fakes`, a tuple as long as `args`, replaces the
// argument at each position where it holds a mangled type name by a bare proxy
// of that type ("null:" in front gives a proxy of a null address).
inline PyObject *choose_function(PyObject *self, PyObject *call_args) {
  const char *name = nullptr;
  PyObject *args = nullptr;
  PyObject *fakes = Py_None;
  if (!PyArg_ParseTuple(call_args, "sO!|O:_dispatch_cache_choose", &name, &PyTuple_Type, &args, &fakes)) {
    return nullptr;
  }
  const DispatcherInfo *d = dispatchers;
  while (d && d->name && std::strcmp(d->name, name) != 0) ++d;
  if (!d || !d->name) {
    PyErr_Format(PyExc_KeyError, "no overload dispatcher named '%s'", name);
    return nullptr;
  }
  Py_ssize_t n = PyTuple_GET_SIZE(args);
  if (fakes != Py_None && (!PyTuple_Check(fakes) || PyTuple_GET_SIZE(fakes) != n)) {
    PyErr_SetString(PyExc_TypeError, "fakes must be None or a tuple as long as args");
    return nullptr;
  }
  PyObject *actual = PyTuple_New(n);
  if (!actual) return nullptr;
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject *item = PyTuple_GET_ITEM(args, i);
    PyObject *fake = fakes == Py_None ? Py_None : PyTuple_GET_ITEM(fakes, i);
    if (fake == Py_None) {
      Py_INCREF(item);
    } else {
      const char *type_name = PyUnicode_Check(fake) ? PyUnicode_AsUTF8(fake) : nullptr;
      if (!type_name) {
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, "fakes items must be None or str");
        Py_DECREF(actual);
        return nullptr;
      }
      void *address = fake_object;
      if (std::strncmp(type_name, "null:", 5) == 0) {
        address = nullptr;
        type_name += 5;
      }
      swig_type_info *desc = SWIG_MangledTypeQuery(type_name);
      if (!desc) {
        PyErr_Format(PyExc_ValueError, "unknown type '%s'", type_name);
        Py_DECREF(actual);
        return nullptr;
      }
      item = SwigPyObject_New(address, desc, 0);
      if (!item) {
        Py_DECREF(actual);
        return nullptr;
      }
    }
    PyTuple_SET_ITEM(actual, i, item);
  }
  bool saved = dry_run;
  dry_run = true;
  PyObject *result = d->function(self, actual);
  dry_run = saved;
  Py_DECREF(actual);
  return result;
}

inline PyMethodDef hook_methods[] = {
    {"_dispatch_cache_enable", enable_function, METH_O, nullptr},
    {"_dispatch_cache_dispatchers", dispatchers_function, METH_NOARGS, nullptr},
    {"_dispatch_cache_choose", choose_function, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// Adds the test functions to the module. They stay out of SWIG's method table.
inline int install(PyObject *module, const DispatcherInfo *table) {
  dispatchers = table;
  PyObject *module_name = PyModule_GetNameObject(module);
  if (!module_name) return -1;
  for (PyMethodDef *def = hook_methods; def->ml_name; ++def) {
    PyObject *function = PyCFunction_NewEx(def, module, module_name);
    if (!function || PyModule_AddObject(module, def->ml_name, function) < 0) {
      Py_XDECREF(function);
      Py_DECREF(module_name);
      return -1;
    }
  }
  Py_DECREF(module_name);
  return 0;
}

}  // namespace dispatch_cache
}  // extern "C++"

#endif
