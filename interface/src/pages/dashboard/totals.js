// The dashboard's totals count every environment, also those the role may not open.
export function totalsOf(projects) {
  let configs = 0;
  let properties = 0;
  for (const project of projects) {
    configs += project.environments.length;
    for (const environment of project.environments) properties += environment.property_count;
  }
  return { projects: projects.length, configs, properties };
}
