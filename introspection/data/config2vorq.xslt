<?xml version="1.0" encoding="UTF-8"?>
<!--
  Turns a WebLogic domain's config/config.xml into the text of a blueprint document.
  The output is JSON with a few placeholder words left for the introspection driver to fill.
  Every value taken from config.xml goes through json:string, so quotes, backslashes and control
  characters come out as valid JSON escapes.
-->
<xsl:stylesheet version="2.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:xs="http://www.w3.org/2001/XMLSchema"
    xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
    xmlns:c="http://xmlns.oracle.com/weblogic/domain"
    xmlns:sec="http://xmlns.oracle.com/weblogic/security"
    xmlns:wls="http://xmlns.oracle.com/weblogic/security/wls"
    xmlns:j="urn:vorq:json"
    xmlns:json="urn:vorq:introspection:json"
    exclude-result-prefixes="#all">

  <xsl:output method="text" encoding="UTF-8"/>

  <!-- Only the value "true" switches anything on. -->
  <xsl:param name="soacs" select="''"/>
  <xsl:param name="independent-as" select="''"/>
  <xsl:param name="vanilla-wls" select="''"/>

  <!--
    JSON strings, escaped as the program's JSON writer escapes them: quote, backslash and the
    short escapes, every other control character below U+0020, "<", ">", "&", U+2028 and U+2029
    as \uXXXX, everything else as it is. The driver looks for names that it escaped with that
    writer (a cluster's product placeholder, a data source's targets) in this stylesheet's output.
    The four domain stylesheets (config2vorq, config2model, jdbc2vorq, jms2vorq) hold these two
    functions word for word: each is written to the working directory and may be replaced by a
    user's copy on its own, so none can include a shared file.
  -->
  <xsl:function name="json:string" as="xs:string">
    <xsl:param name="text" as="xs:string"/>
    <xsl:sequence select="concat('&quot;',
        if (matches($text, '[&quot;\\&lt;&gt;&amp;&#x2028;&#x2029;\p{Cc}]'))
        then string-join(for $c in string-to-codepoints($text) return json:escape($c), '')
        else $text, '&quot;')"/>
  </xsl:function>

  <xsl:function name="json:escape" as="xs:string">
    <xsl:param name="c" as="xs:integer"/>
    <xsl:choose>
      <xsl:when test="$c = 34">\"</xsl:when>
      <xsl:when test="$c = 92">\\</xsl:when>
      <xsl:when test="$c = 8">\b</xsl:when>
      <xsl:when test="$c = 12">\f</xsl:when>
      <xsl:when test="$c = 10">\n</xsl:when>
      <xsl:when test="$c = 13">\r</xsl:when>
      <xsl:when test="$c = 9">\t</xsl:when>
      <xsl:when test="$c lt 32 or $c = (38, 60, 62, 8232, 8233)">
        <xsl:sequence select="concat('\u', string-join(for $shift in (4096, 256, 16, 1)
            return substring('0123456789abcdef', ($c idiv $shift) mod 16 + 1, 1), ''))"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:sequence select="codepoints-to-string($c)"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:function>

  <!-- The text of the first node, or the empty text. -->
  <xsl:function name="j:first" as="xs:string">
    <xsl:param name="nodes" as="node()*"/>
    <xsl:sequence select="string($nodes[1])"/>
  </xsl:function>

  <xsl:function name="j:member" as="xs:string">
    <xsl:param name="key" as="xs:string"/>
    <xsl:param name="json" as="xs:string"/>
    <xsl:sequence select="concat(json:string($key), ':', $json)"/>
  </xsl:function>

  <xsl:function name="j:object" as="xs:string">
    <xsl:param name="members" as="xs:string*"/>
    <xsl:sequence select="concat('{', string-join($members, ','), '}')"/>
  </xsl:function>

  <xsl:function name="j:array" as="xs:string">
    <xsl:param name="items" as="xs:string*"/>
    <xsl:sequence select="concat('[', string-join($items, ','), ']')"/>
  </xsl:function>

  <xsl:function name="j:keys" as="xs:string">
    <xsl:param name="keys" as="xs:string*"/>
    <xsl:sequence select="j:array(for $k in $keys return json:string($k))"/>
  </xsl:function>

  <!-- A value wrapper member holding a fixed text. -->
  <xsl:function name="j:fixed" as="xs:string">
    <xsl:param name="key" as="xs:string"/>
    <xsl:param name="value" as="xs:string"/>
    <xsl:sequence select="j:member($key, j:object(j:member('_value', json:string($value))))"/>
  </xsl:function>

  <!-- A value wrapper member holding the text of the first node; always written. -->
  <xsl:function name="j:val" as="xs:string">
    <xsl:param name="key" as="xs:string"/>
    <xsl:param name="nodes" as="node()*"/>
    <xsl:sequence select="j:fixed($key, j:first($nodes))"/>
  </xsl:function>

  <!-- Written only when the element is present. -->
  <xsl:function name="j:opt" as="xs:string*">
    <xsl:param name="key" as="xs:string"/>
    <xsl:param name="nodes" as="node()*"/>
    <xsl:sequence select="if (exists($nodes)) then j:val($key, $nodes) else ()"/>
  </xsl:function>

  <!-- Written only when the element is present; its text follows a fixed prefix. -->
  <xsl:function name="j:opt-ref" as="xs:string*">
    <xsl:param name="key" as="xs:string"/>
    <xsl:param name="prefix" as="xs:string"/>
    <xsl:param name="nodes" as="node()*"/>
    <xsl:sequence select="if (exists($nodes)) then j:fixed($key, concat($prefix, j:first($nodes))) else ()"/>
  </xsl:function>

  <xsl:function name="j:param" as="xs:string">
    <xsl:param name="name" as="xs:string"/>
    <xsl:param name="value" as="xs:string"/>
    <xsl:sequence select="j:object((j:fixed('vorqId', $name), j:fixed('value', $value)))"/>
  </xsl:function>

  <!-- One node template member; its id repeats its key. -->
  <xsl:function name="j:node" as="xs:string">
    <xsl:param name="key" as="xs:string"/>
    <xsl:param name="name" as="xs:string"/>
    <xsl:param name="type" as="xs:string"/>
    <xsl:param name="properties" as="xs:string*"/>
    <xsl:param name="requirements" as="xs:string"/>
    <xsl:param name="capabilities" as="xs:string"/>
    <xsl:sequence select="j:member($key, j:object((
        j:member('id', json:string($key)), j:member('name', json:string($name)), j:member('type', json:string($type)),
        j:member('properties', j:object($properties)),
        j:member('requirements', $requirements), j:member('capabilities', $capabilities))))"/>
  </xsl:function>

  <!-- A node template keyed by its type and the name of its element, with vorqId and name last. -->
  <xsl:function name="j:named-node" as="xs:string">
    <xsl:param name="type" as="xs:string"/>
    <xsl:param name="element" as="element()"/>
    <xsl:param name="properties" as="xs:string*"/>
    <xsl:param name="requirements" as="xs:string"/>
    <xsl:variable name="name" select="j:first($element/c:name)"/>
    <xsl:variable name="key" select="concat($type, '-', $name)"/>
    <xsl:sequence select="j:node($key, $name, $type,
        ($properties, j:fixed('vorqId', $key), j:fixed('name', $name)), $requirements, '{}')"/>
  </xsl:function>

  <!-- Node template members, each followed by a comma and a line break. -->
  <xsl:function name="j:lines" as="xs:string">
    <xsl:param name="nodes" as="xs:string*"/>
    <xsl:sequence select="string-join(for $n in $nodes return concat($n, ',&#10;'), '')"/>
  </xsl:function>

  <xsl:function name="j:starts-with-any" as="xs:boolean">
    <xsl:param name="name" as="xs:string"/>
    <xsl:param name="prefixes" as="xs:string*"/>
    <xsl:sequence select="some $p in $prefixes satisfies starts-with($name, $p)"/>
  </xsl:function>

  <!-- Resources that the Fusion Middleware products create themselves. -->

  <xsl:variable name="product-jms-server-prefixes" select="('UMSJMS', 'SOAJMS', 'BPMJMS',
      'AGJMSServer', 'BAMJMS', 'PS6SOAJMSServer_', 'WseeJmsServer', 'wlsbJMSServer',
      'ProcMonJMSServer', 'BamAlertEngineJmsServer', 'BamCQServiceJmsServer',
      'BamPersistenceJmsServer', 'BamReportCacheJmsServer')"/>

  <xsl:variable name="product-file-store-prefixes" select="('UMSJMS', 'SOAJMS', 'BPMJMS',
      'AGJMSFileStore', 'FileStore_', 'PS6SOAJMSFileStore_', 'WseeFileStore', 'ProcMonJMSFileStore',
      'BAMJMSFileStore', 'BamAlertEngineJmsFileStore', 'BamCQServiceJmsFileStore',
      'BamPersistenceJmsFileStore', 'BamReportCacheJmsFileStore')"/>
  <xsl:variable name="product-file-store-names" select="('mds-owsm', 'mds-soa')"/>

  <xsl:variable name="product-jms-module-names" select="('WseeJmsModule', 'jmsResources',
      'configwiz-jms', 'UMSJMSSystemResource', 'BPMJMSModule', 'SOAJMSModule',
      'UMSAQJMSSystemResource', 'ProcMonJMSModule', 'OSBAQJMSServer', 'PS6SOAJMSModule',
      'AGJMSModule', 'BAMJmsSystemResource', 'BAMJMSSystemResource', 'BamAlertEngineJmsSystemModule',
      'BamPersistenceJmsSystemModule', 'BamReportCacheJmsSystemModule')"/>
  <xsl:variable name="product-jms-module-prefixes" select="('BamCQServiceJmsSystemResource')"/>

  <xsl:variable name="product-work-managers" select="('wm/SOAWorkManager',
      'SBResequencerWorkManager', 'SOA_Default_WM', 'SOA_DataSourceBound_WM', 'SOA_Notification_WM',
      'SOA_Request_WM', 'SOA_EDN_WM', 'default_Adapters', 'default_dspSystem', 'default_dspInvoke',
      'default_dspNonBlock', 'default_dspEngine', 'default_MediatorParallelRouting',
      'default_MediatorErrorHandling', 'default_ResequencerProcessing', 'default_Analytics',
      'default_bpmnSystem', 'default_bpmnInvoke', 'default_bpmnNonBlock', 'default_bpmnEngine',
      'SBDefaultResponseWorkManager')"/>

  <xsl:variable name="product-min-threads-constraints" select="(
      'MinThreadsConstraint-SBDefaultResponseWorkManager', 'default_dspSystem_minThreads_1',
      'default_dspInvoke_minThreads_1', 'default_dspNonBlock_minThreads_1',
      'default_dspEngine_minThreads_1', 'default_MediatorParallelRouting_minThreads_1',
      'default_MediatorErrorHandling_minThreads_1', 'default_ResequencerProcessing_minThreads_1',
      'default_bpmnSystem_minThreads_1', 'default_bpmnInvoke_minThreads_1',
      'default_bpmnNonBlock_minThreads_1', 'default_bpmnEngine_minThreads_1',
      'SOA_Request_WM_minThreads_1', 'default_EdnConsumer_minThreads_1')"/>

  <xsl:variable name="product-max-threads-constraints" select="('SOAIncomingRequests_maxThreads',
      'SOAInternalProcessing_maxThreads', 'default_EdnConsumer_maxThreads_3')"/>

  <xsl:variable name="product-request-classes" select="('analytics_maxEventsToBuffer',
      'soa_fairShare_20', 'soa_fairShare_80')"/>

  <xsl:variable name="product-capacities" select="('analytics_maxEventsToBuffer')"/>

  <!-- Authentication providers that every domain has; only directory providers are described. -->
  <xsl:variable name="built-in-authentication-types" select="('ext:iams-identity-asserterType',
      'prov:trust-service-identity-asserterType', 'wls:default-authenticatorType',
      'wls:default-identity-asserterType')"/>

  <xsl:variable name="compute-logical-definition"
      select="j:member('computeLogicalDefinition',
          j:object(j:fixed('id', '508a8b36-dc15-4252-b95d-9619865866a9')))"/>

  <xsl:template match="/">
    <xsl:apply-templates select="c:domain"/>
  </xsl:template>

  <xsl:template match="c:domain">
    <xsl:variable name="admin-name" select="j:first(c:admin-server-name)"/>
    <xsl:variable name="admin" select="c:server[j:first(c:name) = $admin-name][1]"/>
    <xsl:variable name="version" select="j:first(c:domain-version)"/>
    <xsl:variable name="security" select="c:security-configuration[1]"/>
    <xsl:variable name="realm" select="$security/c:realm"/>

    <xsl:text>{"name":"Blueprint","description":"Introspected Blueprint","initialVersion":{</xsl:text>
    <xsl:text>"versionNumber":"1.0.0","versionNotes":"Initial version","designState":"DRAFT",</xsl:text>
    <xsl:text>"serviceTemplate":{"nodeTemplates":{&#10;</xsl:text>

    <xsl:value-of select="j:lines((
        j:node('zqj.wls.AdminServer-1', $admin-name, 'zqj.wls.AdminServer',
               j:admin-server-properties($admin, $admin-name), '{}', '{}'),
        for $filter in c:log-filter
          return j:named-node('zqj.wls.LogFilter', $filter,
                              j:opt('filterExpression', $filter/c:filter-expression), '{}')))"/>

    <xsl:text>PRODUCTS_PLACEHOLDER&#10;CLUSTERS_PLACEHOLDER&#10;JDBC_PLACEHOLDER&#10;JCA_PLACEHOLDER&#10;</xsl:text>

    <xsl:value-of select="j:lines((
        if (exists(c:jta/c:timeout-seconds))
          then j:node('zqj.wls.JtaConfiguration', 'JTA Configuration', 'zqj.wls.JtaConfiguration',
                      j:val('timeoutSeconds', c:jta/c:timeout-seconds), '{}', '{}')
          else (),
        for $server in c:jms-server[not(j:starts-with-any(j:first(c:name), $product-jms-server-prefixes))]
          return j:named-node('zqj.wls.JmsServer', $server,
                              (j:val('persistenceStore', $server/c:persistent-store),
                               j:val('target', $server/c:target)), '{}'),
        for $store in c:jdbc-store
          return j:named-node('zqj.wls.JdbcStore', $store,
                              (j:val('dataSource', $store/c:data-source),
                               j:val('prefixName', $store/c:prefix-name),
                               j:val('target', $store/c:target)), '{}'),
        for $store in c:file-store[not(j:starts-with-any(j:first(c:name), $product-file-store-prefixes)
                                       or j:first(c:name) = $product-file-store-names)]
          return j:named-node('zqj.wls.FileStore', $store,
                              (j:val('directory', $store/c:directory),
                               j:val('target', $store/c:target)), '{}'),
        for $module in c:jms-system-resource[not(j:first(c:name) = $product-jms-module-names
                             or j:starts-with-any(j:first(c:name), $product-jms-module-prefixes))]
          return (j:named-node('zqj.wls.JmsModule', $module, j:val('target', $module/c:target), '{}'),
                  for $sub in $module/c:sub-deployment
                    return j:named-node('zqj.wls.SubDeployment', $sub, j:val('target', $sub/c:target),
                        j:object(j:member('zqj.wls.JmsModule',
                            j:keys(concat('zqj.wls.JmsModule-', j:first($module/c:name))))))),
        for $agent in c:saf-agent[not(starts-with(j:first(c:name), 'ReliableWseeSAFAgent'))]
          return j:named-node('zqj.wls.SafAgent', $agent,
                              (j:opt('target', $agent/c:target),
                               j:opt('persistenceStore', $agent/c:store),
                               j:opt('agentType', $agent/c:service-type)), '{}'),
        for $configuration in $security
          return j:named-node('zqj.wls.SecurityConfiguration', $configuration,
                              (j:opt('ConnectionLoggerEnabled', $configuration/c:connection-logger-enabled),
                               j:opt('connectionFilter', $configuration/c:connection-filter),
                               j:opt('connectionFilterRules', $configuration/c:connection-filter-rules)),
                              '{}'),
        for $mapper in $realm/sec:credential-mapper[@xsi:type = 'wls:pki-credential-mapperType'],
            $name in j:first($mapper/sec:name),
            $key in concat('zqj.wls.PkiCredentialMapperProvider-', $name)
          return j:node($key, $name, 'zqj.wls.PkiCredentialMapperProvider',
              (if (exists($mapper/wls:key-store-file-name))
                 then j:fixed('credentialMapperKeystoreId', $name) else (),
               j:fixed('vorqId', $key), j:fixed('name', $name)), '{}', '{}')))"/>

    <xsl:text>JMS_PLACEHOLDER&#10;</xsl:text>

    <xsl:value-of select="j:lines((
        for $provider in $realm/sec:authentication-provider[@xsi:type and
                                                            not(@xsi:type = $built-in-authentication-types)],
            $name in j:first($provider/sec:name)
          return j:node(concat('zqj.wls.LdapAuthenticationProvider-', $name), $name,
                        'zqj.wls.LdapAuthenticationProvider',
                        j:directory-provider-properties($provider, $name), '{}', '{}'),
        for $manager in c:self-tuning/c:work-manager[not(j:first(c:name) = $product-work-managers)]
          return j:named-node('zqj.wls.wm.WorkManager', $manager,
              (j:opt('target', $manager/c:target),
               j:opt-ref('capacityConstraintId', 'zqj.wls.wm.CapacityConstraint-', $manager/c:capacity),
               j:opt-ref('requestClassId', 'zqj.wls.wm.FairShareRequestClass-',
                         $manager/c:fair-share-request-class),
               j:opt-ref('minimumThreadsConstraintId', 'zqj.wls.wm.MinThreadConstraint-',
                         $manager/c:min-threads-constraint),
               j:opt-ref('maximumThreadsConstraintId', 'zqj.wls.wm.MaxThreadConstraint-',
                         $manager/c:max-threads-constraint),
               j:opt('ignoreStuckThreads', $manager/c:ignore-stuck-threads)), '{}'),
        for $constraint in c:self-tuning/c:min-threads-constraint[
                               not(j:first(c:name) = $product-min-threads-constraints)]
          return j:named-node('zqj.wls.wm.MinThreadConstraint', $constraint,
              (j:opt('target', $constraint/c:target), j:opt('count', $constraint/c:count)), '{}'),
        for $constraint in c:self-tuning/c:max-threads-constraint[
                               not(j:first(c:name) = $product-max-threads-constraints)]
          return j:named-node('zqj.wls.wm.MaxThreadConstraint', $constraint,
              (j:opt('target', $constraint/c:target), j:opt('count', $constraint/c:count)), '{}'),
        for $class in c:self-tuning/c:fair-share-request-class[
                          not(j:first(c:name) = $product-request-classes)]
          return j:named-node('zqj.wls.wm.FairShareRequestClass', $class,
              (j:opt('target', $class/c:target), j:opt('fair-share', $class/c:fair-share)), '{}'),
        for $capacity in c:self-tuning/c:capacity[not(j:first(c:name) = $product-capacities)]
          return j:named-node('zqj.wls.wm.CapacityConstraint', $capacity,
              (j:opt('target', $capacity/c:target), j:opt('count', $capacity/c:count)), '{}'),
        if ($vanilla-wls = 'true')
          then for $cluster in c:cluster
            return j:node(concat('zqj.wls.Cluster-', j:first($cluster/c:name)), j:first($cluster/c:name),
                          'zqj.wls.Cluster',
                          (j:val('vorqId', $cluster/c:name), j:val('name', $cluster/c:name)),
                          j:object(j:member('zqj.infra.ComputeGroup', j:keys('zqj.infra.ComputeGroup-1'))),
                          '{}')
          else (),
        j:node('zqj.wls.Domain-1', j:first(c:name), 'zqj.wls.Domain', j:domain-properties(.), '{}', '{}'),
        j:node('zqj.infra.ComputeGroup-1', 'soa', 'zqj.infra.ComputeGroup',
               (j:compute-count-limits('10'), $compute-logical-definition), '{}',
               if ($independent-as = 'true')
                 then '{&quot;zqj.def.Product&quot;:[PRODUCT_TARGETING]}'
                 else '{&quot;zqj.def.Product&quot;:[TARGETING_PLACEHOLDER]}'),
        if ($independent-as = 'true')
          then j:node('zqj.infra.ComputeGroup-as', 'admin', 'zqj.infra.ComputeGroup',
                      (j:compute-count-limits('1'), $compute-logical-definition), '{}',
                      j:object(j:member('zqj.def.Product', j:keys('zqj.def.Product-wls-admin'))))
          else (),
        j:node('zqj.def.Product-weblogic', 'Oracle WebLogic', 'zqj.def.Product',
               (j:fixed('vorqId', 'weblogic'),
                j:member('param', j:array((
                    j:param('per-host-nm-enabled', 'false'),
                    j:param('datasource-type', 'generic'),
                    j:param('global-persistence-strategy', 'file'),
                    j:param('exalogic-enabled', j:true-or-false(c:exalogic-optimizations-enabled)),
                    j:param('ssl-listen-port-enabled', j:true-or-false($admin/c:ssl/c:enabled)))))),
               '{}', '{}'),
        if (starts-with($version, '12.'))
          then j:node('zqj.def.Product-Maven', 'Apache Maven', 'zqj.def.Product',
                      (j:maven-home($version), j:fixed('vorqId', 'maven'),
                       j:member('param', j:array(j:param('manage-installation', 'false')))),
                      '{}', '{}')
          else ()))"/>

    <xsl:value-of select="j:node('zqj.def.Custom-1', 'Global Variables', 'zqj.def.Custom',
        j:member('param', j:array((
            j:param('skip.copy-domain', 'false'),
            if (starts-with($version, '12.'))
              then j:param('disable.12c.aserver.machine.generation', 'true') else (),
            j:param('install.dir', '/u01/app/software'),
            if ($soacs = 'true') then (j:param('oracle.base', '/u01/data'), j:param('soacs-enabled', 'true'))
              else (),
            j:param('vorq.agent.home',
                    if ($soacs = 'true') then '/u01/app/oracle/tools/vorq' else '/opt/vorq')))),
        '{}', '{}')"/>

    <xsl:text>&#10;}}}}&#10;</xsl:text>
  </xsl:template>

  <xsl:function name="j:true-or-false" as="xs:string">
    <xsl:param name="nodes" as="node()*"/>
    <xsl:sequence select="if (j:first($nodes) = 'true') then 'true' else 'false'"/>
  </xsl:function>

  <xsl:function name="j:compute-count-limits" as="xs:string">
    <xsl:param name="max" as="xs:string"/>
    <xsl:sequence select="j:member('computeCountLimits',
        j:object((j:fixed('default', '1'), j:fixed('max', $max), j:fixed('min', '1'))))"/>
  </xsl:function>

  <xsl:function name="j:maven-home" as="xs:string">
    <xsl:param name="version" as="xs:string"/>
    <xsl:variable name="modules" select="'${[zqj.wls.Fmw-1].home}/oracle_common/modules/'"/>
    <xsl:sequence select="
        if (starts-with($version, '12.2.1.'))
          then j:fixed('home', concat($modules, 'org.apache.maven_3.2.5'))
        else if (starts-with($version, '12.1.3'))
          then j:fixed('home', concat($modules, 'org.apache.maven_3.0.5'))
        else j:member('home', '{}')"/>
  </xsl:function>

  <xsl:function name="j:admin-server-properties" as="xs:string*">
    <xsl:param name="admin" as="element()?"/>
    <xsl:param name="admin-name" as="xs:string"/>
    <xsl:variable name="log" select="$admin/c:log[j:first(c:name) = $admin-name][1]"/>
    <xsl:variable name="web-server" select="$admin/c:web-server[j:first(c:name) = $admin-name][1]"/>
    <xsl:sequence select="
        j:opt('listenPort', $admin/c:listen-port),
        if (exists($admin/c:network-access-point))
          then j:member('networkAccessPoint', j:array(
              for $point in $admin/c:network-access-point return j:object((
                  j:opt('protocol', $point/c:protocol),
                  if (exists($point/c:listen-address)) then j:fixed('listenAddress', '?') else (),
                  j:opt('listenPort', $point/c:listen-port),
                  if (exists($point/c:public-address)) then j:fixed('publicAddress', '?') else (),
                  j:access-point-switches($point),
                  j:val('vorqId', $point/c:name), j:val('name', $point/c:name)))))
          else (),
        j:opt('maxMessageSize', $admin/c:max-message-size),
        if (exists($admin/c:web-server))
          then j:member('webServer', j:object(
              for $server in $web-server
                return j:member('log', j:object(
                    j:opt('elfFields', $server/c:web-server-log/c:elf-fields)))))
          else (),
        for $l in $log return j:member('log', j:object((
            j:opt-ref('logFileFilterId', 'zqj.wls.LogFilter-', $l/c:log-file-filter),
            j:opt('bufferSizeKb', $l/c:buffer-size-kb),
            j:opt('stdoutSeverity', $l/c:stdout-severity),
            j:opt-ref('stdoutFilterId', 'zqj.wls.LogFilter-', $l/c:stdout-filter),
            j:opt('domainLogBroadcastSeverity', $l/c:domain-log-broadcast-severity),
            j:opt-ref('domainLogBroadcastFilterId', 'zqj.wls.LogFilter-', $l/c:domain-log-broadcast-filter),
            j:opt('domainLogBroadcasterBufferSize', $l/c:domain-log-broadcaster-buffer-size),
            j:fixed('logFileSeverity',
                    if (exists($l/c:log-file-severity)) then j:first($l/c:log-file-severity) else 'Notice')))),
        for $start in $admin/c:server-start[1] return j:member('serverStart', j:object((
            j:opt('classPath', $start/c:class-path), j:val('arguments', $start/c:arguments)))),
        j:fixed('vorqId', 'admin.server'),
        j:fixed('name', $admin-name)"/>
  </xsl:function>

  <xsl:function name="j:access-point-switches" as="xs:string*">
    <xsl:param name="point" as="element()"/>
    <xsl:sequence select="
        j:opt('publicPort', $point/c:public-port),
        j:opt('httpEnabledForThisProtocol', $point/c:http-enabled-for-this-protocol),
        j:opt('tunnelingEnabled', $point/c:tunneling-enabled),
        j:opt('outboundEnabled', $point/c:outbound-enabled),
        j:opt('enabled', $point/c:enabled),
        j:opt('twoWaySslEnabled', $point/c:two-way-ssl-enabled),
        j:opt('clientCertificateEnforced', $point/c:client-certificate-enforced),
        j:opt('channelIdentityCustomized', $point/c:channel-identity-customized)"/>
  </xsl:function>

  <xsl:function name="j:directory-provider-properties" as="xs:string*">
    <xsl:param name="p" as="element()"/>
    <xsl:param name="name" as="xs:string"/>
    <xsl:variable name="type" select="string($p/@xsi:type)"/>
    <xsl:sequence select="
        j:fixed('authenticationSequence', '0'),
        j:opt('controlFlag', $p/sec:control-flag),
        j:member('connection', j:object((
            j:opt('cacheEnabled', $p/wls:cache-enabled),
            j:opt('cacheSize', $p/wls:cache-size),
            j:opt('cacheTtl', $p/wls:cache-ttl),
            j:opt('connectionPoolSize', $p/wls:connection-pool-size),
            j:opt('connectionRetryLimit', $p/wls:connection-retry-limit),
            j:opt('port', $p/wls:port),
            j:opt('username', $p/wls:principal),
            j:opt('connectionTimeout', $p/wls:connect-timeout),
            j:fixed('password', '?'),
            j:val('host', $p/wls:host)))),
        j:member('groupConfiguration', j:object((
            j:opt('allGroupsFilter', $p/wls:all-groups-filter),
            j:opt('dynamicGroupNameAttribute', $p/wls:dynamic-group-name-attribute),
            j:opt('dynamicGroupObjectClass', $p/wls:dynamic-group-object-class),
            j:opt('dynamicMemberUrlAttribute', $p/wls:dynamic-member-url-attribute),
            j:opt('groupFromNameFilter', $p/wls:group-from-name-filter),
            j:opt('groupSearchScope', $p/wls:group-search-scope),
            j:val('groupBaseDn', $p/wls:group-base-dn)))),
        j:member('userConfiguration', j:object((
            j:opt('allUsersFilter', $p/wls:all-users-filter),
            j:opt('userFromNameFilter', $p/wls:user-from-name-filter),
            j:opt('userNameAttribute', $p/wls:user-name-attribute),
            j:opt('userObjectClass', $p/wls:user-object-class),
            j:opt('userSearchScope', $p/wls:user-search-scope),
            j:val('userBaseDn', $p/wls:user-base-dn)))),
        j:opt('guidAttribute', $p/wls:guid-attribute),
        j:opt('propagateCauseForLoginException', $p/wls:propagate-cause-for-login-exception),
        j:opt('followReferrals', $p/wls:follow-referrals),
        j:opt('useRetrievedUserNameAsPrincipal', $p/wls:use-retrieved-user-name-as-principal),
        j:opt('ignoreDuplicateMembership', $p/wls:ignore-duplicate-membership),
        j:opt('keepAliveEnabled', $p/wls:keep-alive-enabled),
        j:opt('enableSIDtoGroupLookupCaching', $p/wls:enable-sid-to-group-lookup-caching),
        j:opt('resultTimeLimit', $p/wls:result-time-limit),
        j:opt('staticGroupNameAttribute', $p/wls:static-group-name-attribute),
        j:opt('groupMembershipSearching', $p/wls:group-membership-searching),
        j:opt('useTokenGroupsForGroupMembershipLookup',
              $p/wls:use-token-groups-for-group-membership-lookup),
        j:fixed('vorqId', $name),
        j:fixed('name', $name),
        j:fixed('type',
            if ($type = 'wls:active-directory-authenticatorType') then 'AD'
            else if ($type = 'wls:oracle-internet-directory-authenticatorType') then 'OID'
            else if ($type = 'wls:open-ldap-authenticatorType') then 'OpenLDAP'
            else '')"/>
  </xsl:function>

  <xsl:function name="j:domain-properties" as="xs:string*">
    <xsl:param name="domain" as="element()"/>
    <xsl:sequence select="
        j:opt('configBackupEnabled', $domain/c:config-backup-enabled),
        j:opt('archiveConfigurationCount', $domain/c:archive-configuration-count),
        j:opt('configurationAuditType', $domain/c:configuration-audit-type),
        if ($soacs = 'true')
          then (j:fixed('domainAserverHome', '${[zqj.wls.Domain-1].domainHome}'),
                j:fixed('domainHome', '${[zqj.wls.Fmw-1].oracleBase}/domains/${[zqj.wls.Domain-1].name}'),
                j:fixed('domainMserverHome', '${[zqj.wls.Domain-1].domainHome}'),
                j:fixed('jcaPlanDeployMode', 'shared'))
          else (),
        j:val('name', $domain/c:name)"/>
  </xsl:function>

</xsl:stylesheet>
