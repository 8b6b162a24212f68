/*
 * Opens a written HDF5 file read-only and hands its contents back as plain vectors, strings and
 * numbers that a test can compare with literals. The constructor opens the one file handle, all
 * the methods work through it, and the destructor closes it. Dataset values pass through a single
 * template that sizes the result from the dataspace, while attributes are opened by object path
 * and name. The writer has to close its file before a probe is made for it.
 */
#pragma once
// Reads datasets and attributes of a written HDF5 file for the tests.

#include <hdf5.h>

#include <QString>

#include <string>
#include <vector>

class OvHdf5Probe
{
public:
    // A file that can not be opened leaves a negative handle, which isOpen reports and the
    // destructor skips.
    explicit OvHdf5Probe(const QString& fileName)
        : _file(H5Fopen(fileName.toLocal8Bit().constData(), H5F_ACC_RDONLY, H5P_DEFAULT))
    {
    }
    ~OvHdf5Probe()
    {
        if (_file >= 0)
            H5Fclose(_file);
    }
    bool isOpen() const { return _file >= 0; }
    // H5Lexists returns a negative value on an error, such as a missing parent group, so only a
    // positive result counts as present.
    bool exists(const char* path) const { return H5Lexists(_file, path, H5P_DEFAULT) > 0; }

    std::vector<double> doubles(const char* path) const { return read<double>(path, H5T_NATIVE_DOUBLE); }
    std::vector<int> ints(const char* path) const { return read<int>(path, H5T_NATIVE_INT); }
    std::vector<hsize_t> dims(const char* path) const
    {
        hid_t d = H5Dopen2(_file, path, H5P_DEFAULT);
        hid_t s = H5Dget_space(d);
        // The rank is needed first, because the next call fills in one entry per dimension.
        std::vector<hsize_t> out(size_t(H5Sget_simple_extent_ndims(s)));
        H5Sget_simple_extent_dims(s, out.data(), nullptr);
        H5Sclose(s);
        H5Dclose(d);
        return out;
    }
    // Attributes of the object at path ("/" for the file).
    bool hasAttribute(const char* path, const char* name) const { return H5Aexists_by_name(_file, path, name, H5P_DEFAULT) > 0; }
    // Reads with the attribute's own stored type, so the buffer has exactly the stored size. The
    // result ends at the first null character, while typeSize reports the full size including
    // padding.
    std::string stringAttribute(const char* path, const char* name, size_t* typeSize = nullptr) const
    {
        hid_t a = H5Aopen_by_name(_file, path, name, H5P_DEFAULT, H5P_DEFAULT);
        hid_t t = H5Aget_type(a);
        const size_t n = H5Tget_size(t);
        if (typeSize)
            *typeSize = n;
        std::string s(n, '\0');
        H5Aread(a, t, &s[0]);
        H5Tclose(t);
        H5Aclose(a);
        return std::string(s.c_str());
    }
    double numberAttribute(const char* path, const char* name) const
    {
        double v = 0.0;
        hid_t a = H5Aopen_by_name(_file, path, name, H5P_DEFAULT, H5P_DEFAULT);
        // HDF5 converts on reading, so an integer attribute can be read this way too.
        H5Aread(a, H5T_NATIVE_DOUBLE, &v);
        H5Aclose(a);
        return v;
    }
    std::vector<double> arrayAttribute(const char* path, const char* name) const
    {
        hid_t a = H5Aopen_by_name(_file, path, name, H5P_DEFAULT, H5P_DEFAULT);
        hid_t s = H5Aget_space(a);
        std::vector<double> v(size_t(H5Sget_simple_extent_npoints(s)));
        H5Aread(a, H5T_NATIVE_DOUBLE, v.data());
        H5Sclose(s);
        H5Aclose(a);
        return v;
    }
    // The attribute's type equals the native type.
    bool attributeIs(const char* path, const char* name, hid_t native) const
    {
        hid_t a = H5Aopen_by_name(_file, path, name, H5P_DEFAULT, H5P_DEFAULT);
        hid_t t = H5Aget_type(a);
        // Compares the stored type and not the value, which the converting readers above would not
        // reveal.
        const bool same = H5Tequal(t, native) > 0;
        H5Tclose(t);
        H5Aclose(a);
        return same;
    }

private:
    // T and type must describe the same memory layout, because the library writes straight into
    // the vector.
    template <class T>
    std::vector<T> read(const char* path, hid_t type) const
    {
        hid_t d = H5Dopen2(_file, path, H5P_DEFAULT);
        // A missing dataset gives an empty vector, so a comparison with expected values fails in
        // the test.
        if (d < 0)
            return {};
        hid_t s = H5Dget_space(d);
        // Counts the elements over all dimensions: a 4 by 2 dataset comes back as 8 values, row
        // after row.
        std::vector<T> out(size_t(H5Sget_simple_extent_npoints(s)));
        if (!out.empty())
            H5Dread(d, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, out.data());
        H5Sclose(s);
        H5Dclose(d);
        return out;
    }

    hid_t _file;
};
