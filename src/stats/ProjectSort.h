#pragma once

namespace quenmar {

// Order of the statistics' project list; `s` steps through them.
enum class ProjectSort { count, name, recent };

inline ProjectSort nextSort(ProjectSort sort)
{
    switch (sort) {
    case ProjectSort::count: return ProjectSort::name;
    case ProjectSort::name: return ProjectSort::recent;
    case ProjectSort::recent: return ProjectSort::count;
    }
    return ProjectSort::count;
}

}  // namespace quenmar
