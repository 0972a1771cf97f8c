// The Configs page's address for one project and, optionally, one of its environments.
// Each name is encoded whole, so spaces, "&", "/" and non-ASCII letters survive.
export const configsAddress = (project, environment = '') =>
  `/configs?project=${encodeURIComponent(project)}${environment ? `&env=${encodeURIComponent(environment)}` : ''}`;
