// Preloaded into the tests under AddressSanitizer (run-sanitizers.sh builds it).
// Plug-in libraries stay loaded until the process ends: the LV2 plug-ins the tests host keep
// allocations in their own static data, which a closed library takes away, so each unload showed
// as a leak from an unknown module that no suppression can name.
// A block that a library named in the file TONVIK_DELETE_MISMATCH_LIBRARIES names (one file name
// a line) allocated with new[] is freed as delete[] when that library frees it with a plain
// delete: those plug-ins do, and this compiler's sanitizer has no suppression for that report. The libraries'
// code is found as they are opened (through this dlopen, so a name without a slash is looked up as for a
// library with no search path of its own; the tests open plug-ins by their paths); a mismatch anywhere else
// is still reported.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum
{
    maxNames = 16,
    maxRanges = 64
};
static char names[maxNames][128];
static int nameCount = -1;
static struct
{
    uintptr_t start, end;
} ranges[maxRanges];
static volatile int rangeCount;
static pthread_mutex_t scanLock = PTHREAD_MUTEX_INITIALIZER;

static void readNames (void)
{
    nameCount = 0;
    const char* path = getenv ("TONVIK_DELETE_MISMATCH_LIBRARIES");
    FILE* file = path != NULL ? fopen (path, "r") : NULL;
    if (file == NULL)
        return;
    char line[256];
    while (nameCount < maxNames && fgets (line, sizeof line, file) != NULL)
    {
        line[strcspn (line, "\r\n")] = 0;
        if (line[0] == 0 || line[0] == '#')
            continue;
        snprintf (names[nameCount++], sizeof names[0], "%s", line);
    }
    fclose (file);
}

static int named (const char* path)
{
    const char* base = strrchr (path, '/');
    base = base != NULL ? base + 1 : path;
    for (int i = 0; i < nameCount; ++i)
        if (strcmp (base, names[i]) == 0)
            return 1;
    return 0;
}

static int addRanges (struct dl_phdr_info* info, size_t size, void* data)
{
    (void)size;
    (void)data;
    if (info->dlpi_name == NULL || !named (info->dlpi_name))
        return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const ElfW (Phdr)* header = &info->dlpi_phdr[i];
        if (header->p_type != PT_LOAD || (header->p_flags & PF_X) == 0)
            continue;
        const uintptr_t start = info->dlpi_addr + header->p_vaddr, end = start + header->p_memsz;
        int known = 0;
        for (int r = 0; r < rangeCount; ++r)
            known |= ranges[r].start == start;
        if (!known && rangeCount < maxRanges)
        {
            ranges[rangeCount].start = start;
            ranges[rangeCount].end = end;
            __atomic_store_n (&rangeCount, rangeCount + 1, __ATOMIC_RELEASE);
        }
    }
    return 0;
}

void* dlopen (const char* file, int mode)
{
    static void* (*next) (const char*, int);
    if (next == NULL)
        next = (void* (*)(const char*, int))dlsym (RTLD_NEXT, "dlopen");
    void* handle = next (file, mode);
    pthread_mutex_lock (&scanLock);
    if (nameCount < 0)
        readNames();
    if (nameCount > 0)
        dl_iterate_phdr (addRanges, NULL);
    pthread_mutex_unlock (&scanLock);
    return handle;
}

int dlclose (void* handle)
{
    (void)handle;
    return 0;
}

static int fromNamedLibrary (void* caller)
{
    const int count = __atomic_load_n (&rangeCount, __ATOMIC_ACQUIRE);
    for (int r = 0; r < count; ++r)
        if ((uintptr_t)caller >= ranges[r].start && (uintptr_t)caller < ranges[r].end)
            return 1;
    return 0;
}

// The blocks those libraries allocated with new[] and have not freed yet: only such a block is
// freed as delete[] when they free it with a plain delete.
enum
{
    maxBlocks = 1 << 14
};
static uintptr_t blocks[maxBlocks];
static pthread_mutex_t blockLock = PTHREAD_MUTEX_INITIALIZER;

static size_t slotOf (uintptr_t pointer)
{
    return (size_t)((pointer >> 4) * 2654435761u) & (maxBlocks - 1);
}

static void remember (void* pointer)
{
    pthread_mutex_lock (&blockLock);
    for (size_t i = slotOf ((uintptr_t)pointer), n = 0; n < maxBlocks; i = (i + 1) & (maxBlocks - 1), ++n)
        if (blocks[i] == 0 || blocks[i] == 1)
        {
            blocks[i] = (uintptr_t)pointer;
            break;
        }
    pthread_mutex_unlock (&blockLock);
}

// Whether the block was remembered; it is forgotten. A freed slot holds 1, so later ones are found.
static int forget (void* pointer)
{
    int found = 0;
    pthread_mutex_lock (&blockLock);
    for (size_t i = slotOf ((uintptr_t)pointer), n = 0; n < maxBlocks && blocks[i] != 0;
         i = (i + 1) & (maxBlocks - 1), ++n)
        if (blocks[i] == (uintptr_t)pointer)
        {
            blocks[i] = 1;
            found = 1;
            break;
        }
    pthread_mutex_unlock (&blockLock);
    return found;
}

// The definition this library stands in front of, or the C allocator's stand-in. The preload
// reaches every process the tests start (Xvfb too), and where a C program's library opens C++ code
// privately (Xvfb's GL driver and its LLVM), the C++ runtime is not in the search that follows
// this library: it is then asked for the symbol itself, and without it the fallback serves.
static void* next (const char* name, void* fallback)
{
    void* found = dlsym (RTLD_NEXT, name);
    if (found == NULL)
    {
        static void* (*open) (const char*, int);
        if (open == NULL)
            open = (void* (*)(const char*, int))dlsym (RTLD_NEXT, "dlopen");
        void* runtime = open != NULL ? open ("libstdc++.so.6", RTLD_LAZY | RTLD_NOLOAD) : NULL;
        if (runtime != NULL)
            found = dlsym (runtime, name);
    }
    return found != NULL ? found : fallback;
}

static void freeSized (void* pointer, size_t size)
{
    (void)size;
    free (pointer);
}

// operator new[] (size_t)
void* _Znam (size_t size)
{
    static void* (*allocate) (size_t);
    if (allocate == NULL)
        allocate = (void* (*)(size_t))next ("_Znam", (void*)malloc);
    void* pointer = allocate (size);
    if (pointer != NULL && fromNamedLibrary (__builtin_return_address (0)))
        remember (pointer);
    return pointer;
}

// operator delete[] (void*)
void _ZdaPv (void* pointer)
{
    static void (*release) (void*);
    if (fromNamedLibrary (__builtin_return_address (0)))
        forget (pointer);
    if (release == NULL)
        release = (void (*) (void*))next ("_ZdaPv", (void*)free);
    release (pointer);
}

// Whether the caller is a named library freeing, with a plain delete, a block it allocated with
// new[]: the block is then freed as delete[].
static int freedAsArray (void* pointer, void* caller)
{
    if (!fromNamedLibrary (caller) || !forget (pointer))
        return 0;
    _ZdaPv (pointer);
    return 1;
}

// operator delete (void*)
void _ZdlPv (void* pointer)
{
    static void (*release) (void*);
    if (freedAsArray (pointer, __builtin_return_address (0)))
        return;
    if (release == NULL)
        release = (void (*) (void*))next ("_ZdlPv", (void*)free);
    release (pointer);
}

// operator delete (void*, size_t)
void _ZdlPvm (void* pointer, size_t size)
{
    static void (*release) (void*, size_t);
    if (freedAsArray (pointer, __builtin_return_address (0)))
        return;
    if (release == NULL)
        release = (void (*) (void*, size_t))next ("_ZdlPvm", (void*)freeSized);
    release (pointer, size);
}
